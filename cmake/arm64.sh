#!/bin/sh
# The arm64 Linux build (Raspberry Pi OS 64-bit, Debian arm64), cross-compiled here with
# Debian's g++-aarch64-linux-gnu.
#   cmake/arm64.sh        Debian's arm64 packages of SDL2, libspng and the libraries under them
#                         unpacked into build-arm64/sysroot (kept for later runs), then the
#                         program, packed as build-arm64/paint-kettle_VERSION_arm64.deb with its
#                         dependencies found by dpkg-shlibdeps in the sysroot, checked by lintian
#   cmake/arm64.sh test   the same, then the unit tests and the real-window test under
#                         qemu-user (cmake/qemu-arm64.sh), the window compared with the amd64
#                         build's (built in build-linux, shared with cmake/windows.sh)
# The machine's package configuration is left as it is: no foreign architecture is added, and
# the packages come through a private apt configuration in build-arm64/apt, whose sources are
# the machine's own `deb` entries limited to arm64.
set -eu
cd "$(dirname "$0")/.."
top=$PWD
out=$top/build-arm64
sysroot=$out/sysroot
apt=$out/apt
mode=${1:-package}
case $mode in
  package | test) ;;
  *) echo "usage: cmake/arm64.sh [test]" >&2; exit 2 ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
log() { echo "arm64: $*"; }
. "$top/cmake/cross.sh"

# ---- The sysroot ----

# What the program links and its tests build with; apt finds what they depend on.
roots="libsdl2-dev libspng-dev libx11-dev libxext-dev libwayland-dev libgtest-dev"
# Of those dependencies, what neither building nor running the program needs: programs and
# interpreters that come with development packages, the compiler's own headers (the cross
# compiler has them), and Mesa's drivers (the program draws in software).
skip='^(libc6-dev|libc-dev-bin|linux-libc-dev|gcc-[0-9]+-base|libcrypt-dev|libnsl-dev|libtirpc-dev|rpcsvc-proto|python3.*|libpython3.*|perl|perl-base|perl-modules-.*|libperl.*|dpkg|install-info|tar|sed|sysvinit-utils|lsb-base|pkg-config|pkgconf.*|libpkgconf3|mime-support|mailcap|media-types|readline-common|sgml-base|xml-core|xorg-sgml-doctools|gir1\.2-.*|libglib2\.0-bin|libglib2\.0-dev-bin|libgl1-mesa-dri|libllvm.*|libz3-.*|libsensors.*|libwayland-bin|googletest|libgdbm.*|libdb5\.3|libsqlite3-0|libreadline8|libncursesw6|libtinfo6|libssl3|libicu[0-9]+|libxml2|libedit2|libelf1)$'

mkdir -p "$apt/lists/partial" "$apt/sources.list.d" "$apt/archives/partial" "$apt/none"
: >"$apt/status"
: >"$apt/sources.list"
# One-line lists: every enabled `deb` line, for arm64.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n -e 's/^[[:space:]]*deb[[:space:]]\{1,\}\[\([^]]*\)\]/deb [\1 arch=arm64]/p' -e t \
    -e 's/^[[:space:]]*deb[[:space:]]/deb [arch=arm64] /p' "$f" >>"$apt/sources.list"
done
# deb822 lists: the stanzas whose types include `deb`, for arm64.
rm -f "$apt/sources.list.d/"*
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
         gsub(/(^|\n)Architectures:[^\n]*/, "")
         sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb\nArchitectures: arm64"); sub(/^\n/, ""); print }' \
    "$f" >"$apt/sources.list.d/$(basename "$f")"
done
opts="-o Dir::Etc::SourceList=$apt/sources.list -o Dir::Etc::SourceParts=$apt/sources.list.d
  -o Dir::State::Lists=$apt/lists -o Dir::State::status=$apt/status
  -o Dir::Cache::Archives=$apt/archives -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o Dir::Etc::Preferences=/dev/null -o Dir::Etc::PreferencesParts=$apt/none
  -o APT::Architecture=arm64 -o APT::Architectures=arm64 -o APT::Sandbox::User=root"
start=$(date +%s)
# shellcheck disable=SC2086
apt-get $opts -qq update
# shellcheck disable=SC2086
packages=$(apt-cache $opts depends --recurse --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances $roots | grep -v '^[ <]' | sort -u | grep -Ev "$skip")
# The sysroot is kept as long as it holds the same packages in the same versions.
# shellcheck disable=SC2086
want=$(cd "$apt/archives" && apt-get $opts --print-uris -qq download $packages |
  awk '{ print $2 }' | sort)
if [ ! -f "$sysroot/.built" ] || [ "$(cat "$sysroot/.built")" != "$want" ]; then
  rm -rf "$sysroot" "$apt/debs"
  mkdir -p "$apt/debs" "$sysroot/var/lib/dpkg/info"
  # shellcheck disable=SC2086
  (cd "$apt/debs" && apt-get $opts -qq download $packages)
  log "downloaded $(echo "$want" | wc -l) packages ($(du -sk "$apt/debs" | cut -f1) KiB) in $(($(date +%s) - start)) s"
  # Unpacked, and recorded in a package database of the sysroot's own, for dpkg-shlibdeps: each
  # package's files under their paths here, its shlibs and symbols files.
  db=$sysroot/var/lib/dpkg
  : >"$db/status"
  echo 1 >"$db/info/format"  # the layout of dpkg's own database, with architectures in names
  printf 'amd64\narm64\n' >"$db/arch"
  for deb in "$apt/debs"/*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
    name=$(dpkg-deb -f "$deb" Package)
    [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] && name=$name:arm64
    dpkg-deb -c "$deb" | awk -v root="$sysroot" '{ p = $6; sub(/^\./, "", p); sub(/\/$/, "", p)
      if (p != "") print root p }' >"$db/info/$name.list"
    control=$apt/control
    rm -rf "$control" && dpkg-deb -e "$deb" "$control"
    for f in shlibs symbols; do
      [ -f "$control/$f" ] && cp "$control/$f" "$db/info/$name.$f"
    done
    { echo "Status: install ok installed"; cat "$control/control"; echo; } >>"$db/status"
  done
  rm -rf "$apt/control"
  # Links that name an absolute path point into the sysroot instead.
  find "$sysroot" -type l | while read -r link; do
    target=$(readlink "$link")
    case $target in
      /*) ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link" ;;
    esac
  done
  echo "$want" >"$sysroot/.built"
  log "sysroot made in $(($(date +%s) - start)) s ($(du -sk "$sysroot" | cut -f1) KiB)"
else
  log "sysroot: reusing $sysroot"
fi

# ---- The program ----

version=$(sed -n 's/^project(PaintKettle VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
build=$out/program
generator=""
command -v ninja >/dev/null && generator="-G Ninja"
tests=OFF
[ "$mode" = test ] && tests=ON
# The program under qemu-user, as the real-window test starts it.
wrapped=$out/paint-kettle-qemu
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$top/cmake/qemu-arm64.sh" "$build/paint-kettle" >"$wrapped"
chmod +x "$wrapped"
start=$(date +%s)
log "building the program"
# shellcheck disable=SC2086
cmake -S . -B "$build" $generator -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake" \
  -DPK_ARM64_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release -DPK_BENCH=OFF -DPK_TESTS=$tests \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$top/cmake/qemu-arm64.sh" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  -DPK_CROSS_PROGRAM="$wrapped" -DPK_HOST_PROGRAM="$top/build-linux/paint-kettle" \
  -DPK_DEB_ARCHITECTURE=arm64 >"$out/program.log" 2>&1 || { cat "$out/program.log"; exit 1; }
build_cleanly "$build" arm64
log "program built in $(($(date +%s) - start)) s"

# ---- The package ----

# Its dependencies: dpkg-shlibdeps on the program, finding the libraries and the packages they
# come from in the sysroot.
start=$(date +%s)
deps=$out/shlibdeps
rm -rf "$deps" && mkdir -p "$deps/debian/paint-kettle/usr/bin"
printf 'Source: paint-kettle\n\nPackage: paint-kettle\nArchitecture: arm64\n' >"$deps/debian/control"
cp "$build/paint-kettle" "$deps/debian/paint-kettle/usr/bin/"
depends=$(cd "$deps" && DEB_HOST_ARCH=arm64 DEB_HOST_MULTIARCH=aarch64-linux-gnu \
  DEB_HOST_GNU_TYPE=aarch64-linux-gnu dpkg-shlibdeps --admindir="$sysroot/var/lib/dpkg" \
  -l"$sysroot/usr/lib/aarch64-linux-gnu" -l"$sysroot/lib/aarch64-linux-gnu" -O \
  debian/paint-kettle/usr/bin/paint-kettle | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "arm64: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
cmake "$build" -DPK_DEB_DEPENDS="$depends" >>"$out/program.log" 2>&1
deb=$out/paint-kettle_${version}_arm64.deb
rm -f "$build"/*.deb "$deb"
(cd "$build" && cpack -G DEB >>"$out/program.log" 2>&1) || { tail -n 30 "$out/program.log"; exit 1; }
mv "$build/paint-kettle_${version}_arm64.deb" "$deb"
log "packed $deb ($(du -k "$deb" | cut -f1) KiB) in $(($(date +%s) - start)) s"
log "Depends: $depends"
# What the package holds: an arm64 program, stripped, for an arm64 system.
contents=$out/deb-contents
rm -rf "$contents" && dpkg-deb -x "$deb" "$contents"
program=$contents/usr/bin/paint-kettle
if [ "$(dpkg-deb -f "$deb" Architecture)" != arm64 ] ||
  ! aarch64-linux-gnu-readelf -h "$program" | grep -q 'Machine:.*AArch64' ||
  aarch64-linux-gnu-readelf -S "$program" | grep -q '\.symtab'; then
  echo "arm64: $deb does not hold a stripped arm64 program for arm64" >&2
  exit 1
fi
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb"
  log "lintian passes it"
fi

[ "$mode" = test ] || exit 0

# ---- The tests under qemu-user ----

start=$(date +%s)
build_host_program
log "program for this machine built in $(($(date +%s) - start)) s"
start=$(date +%s)
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs") || status=$?
log "tests under qemu-user took $(($(date +%s) - start)) s"
exit $status
