#!/usr/bin/env bash
# Builds the static Xerces-C library from Debian's source package for one
# target into CACHE/xerces-TARGET (include/ and lib/), reused when present:
#   MACHINE-linux-gnu    the native build, e.g. x86_64-linux-gnu (position-
#                        independent, iconv transcoder)
#   i686, x86_64         MinGW-w64 cross builds (Windows transcoder)
# Only the library target is built, without the network accessor and with
# the messages compiled in, so nothing beyond the C and C++ run-times is linked.
set -euo pipefail

usage="usage: build-xerces.sh MACHINE-linux-gnu|i686|x86_64 CACHE"
target=${1:?$usage}
cache=${2:?$usage}
prefix="$cache/xerces-$target"
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"

case "$target" in
  *-linux-gnu)
    target_flags=(
      -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
      -DCMAKE_POSITION_INDEPENDENT_CODE=ON
      -Dtranscoder=gnuiconv)
    ;;
  i686|x86_64)
    triple="$target-w64-mingw32"
    target_flags=(
      -DCMAKE_SYSTEM_NAME=Windows
      -DCMAKE_C_COMPILER="$triple-gcc-posix"
      -DCMAKE_CXX_COMPILER="$triple-g++-posix"
      -DCMAKE_RC_COMPILER="$triple-windres"
      -Dtranscoder=windows
      -Dxmlch-type=uint16_t)
    ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

if [ -f "$prefix/lib/libxerces-c.a" ] && [ -f "$prefix/include/xercesc/util/XercesVersion.hpp" ]; then
  exit 0
fi

echo "setup: building Xerces-C for $target into $prefix"
src_list=/etc/apt/sources.list.d/qx-deb-src.sources
if ! apt-get source --print-uris xerces-c >/dev/null 2>&1; then
  if [ ! -f "$src_list" ]; then
    # deb-src lines for the suites the machine already uses.
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$src_list" ] || continue
      sed -n '/^Types:/,/^$/p' "$f" | sed 's/^Types:.*/Types: deb-src/'
      echo
    done | $sudo tee "$src_list" >/dev/null
    if [ -f /etc/apt/sources.list ]; then
      grep -E '^deb ' /etc/apt/sources.list | grep -v cloud.google | sed 's/^deb /deb-src /' | $sudo tee -a /etc/apt/sources.list.d/qx-deb-src.list >/dev/null || true
    fi
  fi
  $sudo apt-get update -q
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -q --download-only xerces-c >/dev/null && dpkg-source -x --skip-patches ./*.dsc src >/dev/null)
(cd "$work/src" && for p in $(cat debian/patches/series 2>/dev/null | grep -v '^#'); do patch -p1 -s < "debian/patches/$p"; done)

cmake -S "$work/src" -B "$work/build" -G Ninja \
  "${target_flags[@]}" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF \
  -Dnetwork=OFF \
  -Dmessage-loader=inmemory \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" --target xerces-c >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; exit 1; }
# Install only what the library needs: the static archive and the headers.
rm -rf "$prefix.tmp" && mkdir -p "$prefix.tmp/lib" "$prefix.tmp/include"
cp "$(find "$work/build" -name 'libxerces-c*.a' | head -1)" "$prefix.tmp/lib/libxerces-c.a"
(cd "$work/src/src" && find xercesc \( -name '*.hpp' -o -name '*.c' \) -exec cp --parents {} "$prefix.tmp/include" \;)
(cd "$work/build/src" && find xercesc -name '*.hpp' -exec cp --parents {} "$prefix.tmp/include" \;)
cp "$work/configure.log" "$prefix.tmp/configure.log"
rm -rf "$prefix" && mv "$prefix.tmp" "$prefix"
echo "setup: Xerces-C for $target ready"
