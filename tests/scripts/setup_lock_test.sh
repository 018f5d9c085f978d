#!/usr/bin/env bash
# scripts/setup waits while another package manager holds the lock, and
# gives up at once on any other failure of apt-get. A stand-in apt-get on
# PATH plays the package manager.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat >"$scratch/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
count=$(($(cat "$STUB_DIR/calls" 2>/dev/null || echo 0) + 1))
echo "$count" >"$STUB_DIR/calls"
echo "$*" >>"$STUB_DIR/arguments"
case "$STUB_MODE" in
  locked-twice)
    if [ "$count" -le 2 ]; then
      echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1 (apt-get)" >&2
      exit 100
    fi
    exit 0 ;;
  broken)
    echo "E: Unable to locate package no-such-package" >&2
    exit 100 ;;
esac
STUB
chmod +x "$scratch/bin/apt-get"
export PATH="$scratch/bin:$PATH" STUB_DIR=$scratch PENNONIX_APT_PAUSE=0
. "$source_dir/scripts/setup"

fail() { echo "FAIL: $*" >&2; exit 1; }

STUB_MODE=locked-twice pennonix_apt_get install -y zip 2>"$scratch/err" || fail "a held lock made it fail"
[ "$(cat "$scratch/calls")" = 3 ] || fail "expected three calls, got $(cat "$scratch/calls")"
grep -q "waiting for another package manager" "$scratch/err" || fail "no word about the wait"
grep -q -- "-o DPkg::Lock::Timeout=" "$scratch/arguments" || fail "apt's own lock timeout not asked for"

rm -f "$scratch/calls"
if STUB_MODE=broken pennonix_apt_get install -y no-such-package 2>"$scratch/err"; then
  fail "a failed install was taken for success"
fi
[ "$(cat "$scratch/calls")" = 1 ] || fail "a failure that is not the lock was retried"
grep -q "Unable to locate package" "$scratch/err" || fail "apt-get's message was not passed on"

rm -f "$scratch/calls"
if STUB_MODE=locked-twice PENNONIX_APT_WAIT=0 pennonix_apt_get update 2>/dev/null; then
  fail "a lock held past the wait was taken for success"
fi
echo "ok"
