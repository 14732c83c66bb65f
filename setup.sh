#!/bin/sh
# Sets Paint Kettle up on a Debian or Ubuntu machine: installs the packages that are missing,
# builds, and then starts the program or runs the whole test suite.
#   ./setup.sh run    build and start the program
#   ./setup.sh test   build twice (plain, and with AddressSanitizer and UBSan) and run every test
#   ./setup.sh web    build the browser version into build-web/site and serve it on localhost:8000
#   ./setup.sh windows        cross-build the Windows program with MinGW-w64, pack its zip and
#                             make its installer (MSI) with wixl
#   ./setup.sh windows test   the same, then its tests under Wine (cmake/windows.sh)
#   ./setup.sh arm64          cross-build for arm64 Linux (Raspberry Pi OS 64-bit) and pack
#                             build-arm64/paint-kettle_VERSION_arm64.deb
#   ./setup.sh arm64 test     the same, then its tests under qemu-user (cmake/arm64.sh)
set -eu
cd "$(dirname "$0")"

mode=${1:-run}
case $mode in
  run | test | web) ;;
  windows | arm64)
    case ${2:-} in
      "" | test) ;;
      *) echo "usage: ./setup.sh $mode [test]" >&2; exit 2 ;;
    esac ;;
  *) echo "usage: ./setup.sh run|test|web|windows|arm64" >&2; exit 2 ;;
esac

if [ "$mode" = web ]; then
  platform/sdl/web/build.sh
  echo "Paint Kettle is served on http://localhost:8000/ (Ctrl+C stops the server)"
  exec /usr/bin/python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
fi

packages="build-essential cmake pkg-config libsdl2-dev libspng-dev libwayland-dev libxext-dev"
if [ "$mode" = windows ]; then
  # The cross compilers with POSIX threads; SDL2, libspng and zlib come as Debian's sources.
  packages="cmake ninja-build pkg-config dpkg-dev zip g++-mingw-w64-x86-64-posix
    gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev googletest wixl"
  if [ "${2:-}" = test ]; then
    # Wine (64-bit only) and the X libraries its display driver loads; the Linux build that the
    # real-window test compares with.
    packages="$packages wine wine64 libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1
      libxrandr2 libxrender1 xvfb python3-xlib python3-pil build-essential libsdl2-dev libspng-dev"
  fi
fi
if [ "$mode" = arm64 ]; then
  # The cross compiler, dpkg-shlibdeps and lintian for the package; SDL2, libspng and the
  # libraries under them come as Debian's arm64 packages, unpacked into build-arm64/sysroot.
  packages="cmake ninja-build pkg-config dpkg-dev g++-aarch64-linux-gnu lintian"
  if [ "${2:-}" = test ]; then
    # qemu-user runs the arm64 programs; the amd64 build is what the window is compared with.
    packages="$packages qemu-user xvfb python3-xlib python3-pil build-essential libsdl2-dev
      libspng-dev"
  fi
fi
if [ "$mode" = test ]; then
  packages="$packages libgtest-dev libbenchmark-dev xvfb python3-xlib python3-pil weston"
  # The bare Wayland client the Wayland path is measured against (bench/floor_wayland.c).
  packages="$packages wayland-protocols"
  packages="$packages libgl1-mesa-dri"
  # The kept pictures' test asks xdg-user-dir for the pictures folder, as the program does.
  packages="$packages xdg-user-dirs"
  # clang and its libFuzzer for the fuzzer of the event path.
  packages="$packages clang libclang-rt-dev"
fi

cmake/install-packages.sh $packages

if [ "$mode" = windows ]; then
  exec cmake/windows.sh ${2:+"$2"}
fi
if [ "$mode" = arm64 ]; then
  exec cmake/arm64.sh ${2:+"$2"}
fi

jobs=$(nproc 2>/dev/null || echo 2)

if [ "$mode" = run ]; then
  cmake -S . -B build -DPK_TESTS=OFF -DPK_BENCH=OFF
  cmake --build build -j "$jobs" --target paint-kettle
  exec ./build/paint-kettle
fi

cmake -S . -B build
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DPK_SANITIZE=ON -DPK_BENCH=OFF
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ctest --output-on-failure -j "$jobs")

# The fuzzers of the event path (about a minute) and of the page loader (a few seconds), each for
# a fixed number of inputs, where clang is.
if command -v clang++ >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DPK_FUZZ=ON -DPK_TESTS=OFF -DPK_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build-fuzz -j "$jobs" --target pk_fuzz_events pk_fuzz_pages
  (cd build-fuzz && ctest --output-on-failure -R 'fuzz_(events|pages)')
fi
