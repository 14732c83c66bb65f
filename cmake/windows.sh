#!/bin/sh
# The Windows build, cross-compiled here with MinGW-w64 (POSIX threads).
#   cmake/windows.sh          SDL2, libspng and zlib from Debian's source packages, built once
#                             into build-windows/prefix (kept for later runs), then the program,
#                             packed as build-windows/paint-kettle-VERSION-windows-x86_64.zip
#                             and as the installer build-windows/paint-kettle-VERSION-x64.msi
#                             (with wixl, cmake/windows-msi.cmake)
#   cmake/windows.sh test     the same, then the unit tests, the real-window test and the
#                             installer's test under Wine (with a Linux build of the program in
#                             build-linux to compare, shared with cmake/arm64.sh)
# GoogleTest comes from Debian's googletest package (its sources in /usr/src/googletest).
set -eu
cd "$(dirname "$0")/.."
top=$PWD
out=$top/build-windows
prefix=$out/prefix
src=$out/src
mode=${1:-package}
case $mode in
  package | test) ;;
  *) echo "usage: cmake/windows.sh [test]" >&2; exit 2 ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
toolchain=$top/cmake/mingw-w64.cmake

log() { echo "windows: $*"; }
. "$top/cmake/cross.sh"

# ---- The libraries, once ----

# The prefix is kept as long as it was built from the same sources by the same compiler with the
# same recipe: a line for each in prefix/.built.
recipe=$({ sed -n '/^# ---- The libraries/,/^# ---- The program/p' "$0"; cat "$toolchain"; } |
  cksum | cut -d' ' -f1)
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

version=$(sed -n 's/^project(PaintKettle VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
name=paint-kettle-$version-windows-x86_64
stage=$out/package/$name
msi=$out/paint-kettle-$version-x64.msi
build=$out/program
generator=""
command -v ninja >/dev/null && generator="-G Ninja"
tests=OFF
[ "$mode" = test ] && tests=ON
start=$(date +%s)
log "building the program"
# shellcheck disable=SC2086
cmake -S . -B "$build" $generator -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPK_WINDOWS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DPK_BENCH=OFF -DPK_TESTS=$tests \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$top/cmake/wine.sh" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  -DPK_WINDOWS_EXE="$stage/paint-kettle.exe" -DPK_WINDOWS_MSI="$msi" \
  -DPK_LINUX_PROGRAM="$top/build-linux/paint-kettle" \
  >"$out/program.log" 2>&1 || { cat "$out/program.log"; exit 1; }
build_cleanly "$build" windows
log "program built in $(($(date +%s) - start)) s"

# ---- The package: the program, the DLLs it loads, the licences and a README ----

rm -rf "$out/package" "$out/$name.zip" "$msi"
mkdir -p "$stage"
strip=x86_64-w64-mingw32-strip
$strip -o "$stage/paint-kettle.exe" "$build/paint-kettle.exe"
# The DLLs named in the import tables, then theirs, found among the libraries built here;
# the others (KERNEL32, USER32 and the like) are Windows' own.
todo=$stage/paint-kettle.exe
while [ -n "$todo" ]; do
  next=""
  for f in $todo; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
      [ -f "$stage/$dll" ] && continue
      for dir in "$prefix/bin" "$prefix/lib"; do
        if [ -f "$dir/$dll" ]; then
          $strip --strip-unneeded -o "$stage/$dll" "$dir/$dll"
          next="$next $stage/$dll"
          break
        fi
      done
    done
  done
  todo=$next
done
if [ -f LICENSE ]; then
  sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
fi
{
  echo "The libraries inside this package, and their licences"
  echo
  echo "SDL2 $(sed -n '1s/.*(\([^+-]*\).*/\1/p' "$src/libsdl2/debian/changelog") (SDL2.dll)"
  echo "----"
  cat "$src/libsdl2/LICENSE.txt"
  echo
  echo "libspng $(sed -n '1s/.*(\([^-]*\).*/\1/p' "$src/libspng/debian/changelog") (libspng.dll)"
  echo "----"
  cat "$src/libspng/LICENSE"
  echo
  echo "zlib $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$src/zlib/zlib.h") (inside libspng.dll)"
  echo "----"
  cat "$src/zlib/LICENSE"
  echo
  echo "The MinGW-w64 run-time and its POSIX threads library (inside paint-kettle.exe)"
  echo "----"
  # From Debian's copyright file of MinGW-w64: the threads library's entries and the text of
  # their licence.
  copyright=/usr/share/doc/mingw-w64-common/copyright
  sed -n '/^Files: mingw-w64-libraries\/winpthreads\/\*/,/winpthreads\/src\/clock.c/p' \
    "$copyright" | sed '$d'
  awk 'p && /^$/ { exit }
       /^License: expat$/ { held = $0; next }
       held != "" { if (/^ /) { print held; p = 1 } held = "" }
       p' "$copyright"
  echo
  echo "The GCC run-time libraries (libgcc, libstdc++), inside paint-kettle.exe, are under the"
  echo "GNU General Public License with the GCC Runtime Library Exception, which lets programs"
  echo "compiled with GCC carry them under any licence."
} | sed 's/$/\r/' >"$stage/LICENSES-THIRD-PARTY.txt"
sed "s/@VERSION@/$version/g" cmake/windows-readme.txt | sed 's/$/\r/' >"$stage/README.txt"
(cd "$out/package" && TZ=UTC zip -qrX "$out/$name.zip" "$name")
log "packed $out/$name.zip ($(du -k "$out/$name.zip" | cut -f1) KiB; unpacked $(du -sk "$stage" | cut -f1) KiB)"
ls -l "$stage" | sed -n '2,$s/^/windows:   /p'
# The installer, from the same files.
start=$(date +%s)
cmake -DSTAGE="$stage" -DVERSION="$version" -DMSI="$msi" -P cmake/windows-msi.cmake
log "made $msi ($(du -k "$msi" | cut -f1) KiB) in $(($(date +%s) - start)) s"

[ "$mode" = test ] || exit 0

# ---- The tests under Wine ----

start=$(date +%s)
build_host_program
log "program for this machine built in $(($(date +%s) - start)) s"
start=$(date +%s)
cmake/wine.sh cmd /c exit 0 </dev/null >/dev/null 2>&1 # the Wine prefix, made once
log "Wine prefix ready in $(($(date +%s) - start)) s"
start=$(date +%s)
# One Wine server for all the unit tests, kept running from the first to the last: each test is a
# program of its own, and one that comes as the server of the one before is going away can fail.
# Wine's own services start with it here, so that none holds a test's output open.
WINEPREFIX="$out/wine" wineserver -k 2>/dev/null || true # the one the prefix's check started
WINEPREFIX="$out/wine" wineserver -p </dev/null >/dev/null 2>&1
cmake/wine.sh cmd /c exit 0 </dev/null >/dev/null 2>&1
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs") || status=$?
WINEPREFIX="$out/wine" wineserver -k 2>/dev/null || true
log "tests under Wine took $(($(date +%s) - start)) s"
exit $status
