#!/bin/sh
# The Windows build, cross-compiled here with MinGW-w64 (POSIX threads).
#   cmake/windows.sh          SDL2, libspng and zlib from Debian's source packages, built once
#                             into build-windows/prefix (kept for later runs), then the program,
#                             packed as build-windows/paint-kettle-VERSION-windows-x86_64.zip
#   cmake/windows.sh test     the same, then the unit tests and the real-window test under Wine
# GoogleTest comes from Debian's googletest package (its sources in /usr/src/googletest).
set -eu
cd "$(dirname "$0")/.."
top=$PWD
out=$top/build-windows
prefix=$out/prefix
src=$out/src
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
toolchain=$top/cmake/mingw-w64.cmake

log() { echo "windows: $*"; }

# ---- The libraries, once ----

# The prefix is kept as long as it was built from the same sources by the same compiler with the
# same recipe: a line for each in prefix/.built.
recipe=$(cat "$0" "$toolchain" | cksum | cut -d' ' -f1)
compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
gtest=/usr/src/googletest
want="recipe $recipe compiler $compiler gtest $(dpkg-query -W -f='${Version}' googletest)"
if [ ! -f "$prefix/.built" ] || [ "$(cat "$prefix/.built")" != "$want" ]; then
  start=$(date +%s)
  rm -rf "$prefix" "$out/deps"
  cmake/debian-source.sh "$src" libsdl2 libspng zlib
  common="-G Ninja -DCMAKE_TOOLCHAIN_FILE=$toolchain -DPK_WINDOWS_PREFIX=$prefix
    -DCMAKE_INSTALL_PREFIX=$prefix -DCMAKE_BUILD_TYPE=Release -Wno-dev"
  command -v ninja >/dev/null || common=$(echo "$common" | sed 's/-G Ninja//')
  failed() { tail -n 30 "$out/deps-$1.log"; echo "windows: $1 did not build" >&2; exit 1; }
  build() { # NAME SOURCE-DIR CMAKE-OPTIONS...
    name=$1 dir=$2
    shift 2
    log "building $name"
    # shellcheck disable=SC2086
    cmake -S "$dir" -B "$out/deps/$name" $common "$@" >"$out/deps-$name.log" 2>&1 &&
      cmake --build "$out/deps/$name" -j "$jobs" >>"$out/deps-$name.log" 2>&1 &&
      cmake --install "$out/deps/$name" >>"$out/deps-$name.log" 2>&1 || failed "$name"
  }
  mkdir -p "$out/deps" "$prefix/include" "$prefix/lib"
  # zlib as a static library inside libspng's DLL (Debian's zlib source leaves out the
  # resource file its own DLL needs).
  log "building zlib"
  cmake -S "$src/zlib" -B "$out/deps/zlib" $common >"$out/deps-zlib.log" 2>&1 &&
    cmake --build "$out/deps/zlib" -j "$jobs" --target zlibstatic >>"$out/deps-zlib.log" 2>&1 ||
    failed zlib
  cp "$src/zlib/zlib.h" "$out/deps/zlib/zconf.h" "$prefix/include/"
  cp "$out/deps/zlib/libzlibstatic.a" "$prefix/lib/libz.a"
  mkdir -p "$prefix/lib/pkgconfig"
  printf '%s\n' "prefix=$prefix" 'Name: zlib' 'Description: zlib compression library' \
    "Version: $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$src/zlib/zlib.h")" \
    'Libs: -L${prefix}/lib -lz' 'Cflags: -I${prefix}/include' >"$prefix/lib/pkgconfig/zlib.pc"
  build libspng "$src/libspng" -DSPNG_SHARED=ON -DSPNG_STATIC=OFF -DBUILD_EXAMPLES=OFF \
    -DENABLE_OPT=ON
  build SDL2 "$src/libsdl2" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_TESTS=OFF \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_VULKAN=OFF
  build googletest "$gtest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
  echo "$want" >"$prefix/.built"
  log "libraries built in $(($(date +%s) - start)) s"
else
  log "libraries: reusing $prefix"
fi

# ---- The program ----

build=$out/program
log "building the program"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPK_WINDOWS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DPK_BENCH=OFF >"$out/program.log" 2>&1 ||
  { cat "$out/program.log"; exit 1; }
cmake --build "$build" -j "$jobs" 2>&1 | tee -a "$out/program.log" | grep -E 'warning|error|FAILED' && exit 1
