#!/usr/bin/env bash
# Builds the program for an install prefix of its own and installs it there,
# and once more into a staging directory (DESTDIR), for the tests of the
# installed program. Arguments: the source directory, the directory to work
# in, the build type, whether to build with the sanitizers (ON/OFF).
set -euo pipefail
source_dir=$1
out=$2
build_type=$3
sanitize=$4
rm -rf "$out/prefix" "$out/destdir"
cmake -S "$source_dir" -B "$out/build" -DCMAKE_BUILD_TYPE="$build_type" \
  -DCMAKE_INSTALL_PREFIX="$out/prefix" -DPENNONIX_SANITIZE="$sanitize" \
  -DPENNONIX_TESTS=OFF >/dev/null
cmake --build "$out/build" -j "$(nproc)" >/dev/null
cmake --install "$out/build" >/dev/null
DESTDIR="$out/destdir" cmake --install "$out/build" >/dev/null
echo "installed into $out/prefix and $out/destdir"
