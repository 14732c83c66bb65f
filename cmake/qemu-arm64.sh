#!/bin/sh
# Runs a program of the arm64 build under qemu-user, with Debian's arm64 C library and the other
# libraries from the sysroot cmake/arm64.sh unpacked (build-arm64/sysroot, or PK_ARM64_SYSROOT).
#   cmake/qemu-arm64.sh PROGRAM [ARGUMENT...]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
sysroot=${PK_ARM64_SYSROOT:-$top/build-arm64/sysroot}
exec qemu-aarch64 -L "$sysroot" \
  -E LD_LIBRARY_PATH="$sysroot/usr/lib/aarch64-linux-gnu:$sysroot/lib/aarch64-linux-gnu" "$@"
