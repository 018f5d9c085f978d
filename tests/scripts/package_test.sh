#!/usr/bin/env bash
# Builds the Debian package as a packager would (a Release build for /usr,
# warnings not errors), checks its control data and contents with dpkg-deb,
# runs lintian on it (no error allowed), and runs the packaged program from
# the unpacked package. Arguments: the source directory, the directory to
# work in.
set -euo pipefail
source_dir=$1
out=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$out/build" "$out/root"
cmake -S "$source_dir" -B "$out/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPENNONIX_TESTS=OFF >/dev/null
cmake --build "$out/build" -j "$(nproc)" >/dev/null
(cd "$out/build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/CMakeCache.txt")
deb=$out/build/pennonix_${version}_amd64.deb
[ -f "$deb" ] || fail "no package $deb"

# Control data: the name, the version, and the libraries the program links.
dpkg-deb -f "$deb" Package | grep -qx pennonix || fail "package name"
dpkg-deb -f "$deb" Version | grep -qx "$version" || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libtinfo6; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -f "$deb" Recommends | grep -q zip || fail "Recommends lacks zip"
suggests=$(dpkg-deb -f "$deb" Suggests)
for package in arj 7zip jlha-utils unzip logrotate; do
  grep -qw -- "$package" <<<"$suggests" || fail "Suggests lacks $package: $suggests"
done

# Contents: the program, the man page, the samples, systemd and cron, the
# rotation of the sample's log, and nothing else in /etc (the sysop copies
# the sample configuration there).
contents=$(dpkg-deb -c "$deb" | awk '{print $1, $6}')
for entry in "-rwxr-xr-x ./usr/bin/pennonix" \
  "-rw-r--r-- ./usr/share/man/man1/pennonix.1.gz" \
  "-rw-r--r-- ./usr/share/doc/pennonix/PENNONIX.CTL" \
  "-rw-r--r-- ./usr/share/doc/pennonix/FILEAREA.CTL" \
  "-rw-r--r-- ./usr/share/doc/pennonix/pennonix.service" \
  "-rw-r--r-- ./usr/share/doc/pennonix/pennonix.timer" \
  "-rw-r--r-- ./usr/share/doc/pennonix/pennonix.cron" \
  "-rw-r--r-- ./usr/share/doc/pennonix/copyright" \
  "-rw-r--r-- ./usr/share/doc/pennonix/changelog.gz" \
  "-rw-r--r-- ./usr/share/lintian/overrides/pennonix" \
  "-rw-r--r-- ./etc/logrotate.d/pennonix"; do
  grep -qxF -- "$entry" <<<"$contents" || fail "missing from the package: $entry"
done
if grep ' ./etc/.*[^/]$' <<<"$contents" | grep -qv ' ./etc/logrotate.d/pennonix$'; then
  fail "the package writes into /etc: $contents"
fi
conffiles=$(dpkg-deb -I "$deb" conffiles)
[ "$conffiles" = /etc/logrotate.d/pennonix ] || fail "conffiles: $conffiles"

# lintian: errors fail the test, and so does a missing hardening (its tags
# are infos); the rest is shown.
lintian_output=$(lintian --display-info --tag-display-limit 0 "$deb" 2>&1 |
  grep -v 'running with root privileges' || true)
[ -n "$lintian_output" ] && echo "$lintian_output"
if grep -q '^E: ' <<<"$lintian_output"; then fail "lintian found errors"; fi
for tag in hardening-no-bindnow hardening-no-fortify-functions hardening-no-relro hardening-no-pie; do
  if grep -q ": $tag" <<<"$lintian_output"; then fail "lintian: $tag"; fi
done

# The packaged program, unpacked.
dpkg-deb -x "$deb" "$out/root"
program=$out/root/usr/bin/pennonix
# The override of the fortify count stands only while the program really
# calls glibc's checked functions; the hardening is in the program itself.
grep -qxF "pennonix: hardening-no-fortify-functions [usr/bin/pennonix]" \
  "$out/root/usr/share/lintian/overrides/pennonix" || fail "no lintian override"
symbols=$(readelf --dyn-syms -W "$program")
grep -qE ' (__[a-z0-9_]+_chk|__openat_2)(@|$)' <<<"$symbols" || fail "no checked glibc call: not fortified"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
readelf -d "$program" | grep -q 'FLAGS_1.*NOW.*PIE' || fail "not bound at start or not PIE"
readelf -lW "$program" | grep -q GNU_RELRO || fail "no read-only relocations"
"$program" --version | grep -qx "pennonix $version" || fail "--version"
# Without CONFIG it reads the system's configuration file, not one beside it.
check=$("$program" --check </dev/null || true)
head -n 1 <<<"$check" | grep -qx "Configuration file: /etc/pennonix/PENNONIX.CTL" ||
  fail "the packaged program does not read /etc/pennonix/PENNONIX.CTL: $check"
# The sample as shipped: its packers understood, its made-up paths found.
sample=$out/root/usr/share/doc/pennonix/PENNONIX.CTL
status=0
report=$("$program" --check "$sample") || status=$?
[ "$status" = 1 ] || fail "--check of the sample as shipped ended with $status"
grep -qF '  1. "ZIP" =ZIPCOMMENT (built in:' <<<"$report" || fail "sample packers: $report"
grep -qF 'the banner file cannot be opened' <<<"$report" || fail "sample banner: $report"
# The sample with its paths pointing at a small board works as written.
board=$out/board
rm -rf "$board"
mkdir -p "$board/files/games" "$board/files/tools" "$board/log"
printf 'banner\r\n' >"$board/BANNER.TXT"
sed "s|/srv/bbs|$board|g" "$out/root/usr/share/doc/pennonix/FILEAREA.CTL" >"$board/FILEAREA.CTL"
sed "s|/srv/bbs|$board|g; s|/var/log|$board/log|" "$sample" >"$board/PENNONIX.CTL"
"$program" --check "$board/PENNONIX.CTL" >"$out/check.txt" ||
  fail "--check of the sample on a board: $(cat "$out/check.txt")"
echo "ok: $deb"
