#!/bin/sh
# The program as a distribution ships it, checked on the CI machine after the test suite: the
# desktop entry and the AppStream metadata validated, the Debian package built with cpack from a
# Release build and checked by lintian, then installed with apt-get, run, and removed again.
# It installs and removes packages (as root, or through sudo), so it is meant for CI machines.
set -eu
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
cmake/install-packages.sh desktop-file-utils appstream lintian file

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Not a line from either validator: no error, no warning, no hint, no pedantic note.
for f in assets/*.desktop; do
  out=$(desktop-file-validate "$f" 2>&1) || fail "desktop-file-validate $f: $out"
  [ -z "$out" ] || fail "desktop-file-validate $f: $out"
  echo "PASS: $f validates"
done
for f in assets/*.metainfo.xml; do
  # --no-net: the project's addresses are not fetched from the CI machine.
  out=$(appstreamcli validate --pedantic --no-net --no-color "$f" 2>&1) || fail "appstreamcli: $out"
  if printf '%s\n' "$out" | grep -q '^[EWIP]:'; then fail "appstreamcli $f: $out"; fi
  echo "PASS: $f validates (pedantic)"
done

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DPK_TESTS=OFF -DPK_BENCH=OFF
cmake --build build-deb -j "$jobs"
rm -f build-deb/*.deb
(cd build-deb && cpack -G DEB)
version=$(build-deb/paint-kettle --version | head -1 | cut -d' ' -f2)
deb=build-deb/paint-kettle_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb"

# Lintian: no error and no warning (information tags are shown, not counted).
lintian --fail-on error,warning --info "$deb" || fail "lintian found errors or warnings"
echo "PASS: lintian passes $deb"

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
file "$contents/usr/bin/paint-kettle" | grep -q ', stripped' || fail "the binary is not stripped"
for f in copyright changelog.gz; do
  [ -f "$contents/usr/share/doc/paint-kettle/$f" ] || fail "no /usr/share/doc/paint-kettle/$f"
done
echo "PASS: stripped binary, copyright and changelog.gz in the package"

# Depends names the package of every library the binary links (as dpkg-shlibdeps reads them from
# the binary): libX11 too, which the program calls itself besides SDL.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
needed=$(objdump -p "$contents/usr/bin/paint-kettle" | awk '$1 == "NEEDED" { print $2 }')
[ -n "$needed" ] || fail "objdump lists no library the binary links"
for lib in $needed; do
  path=$(ldd "$contents/usr/bin/paint-kettle" | awk -v l="$lib" '$1 == l && $2 == "=>" { print $3 }')
  [ -n "$path" ] || fail "$lib, which the binary links, is not found"
  owner=""
  for p in "$path" "/usr$path" "${path#/usr}" "$(readlink -f "$path")"; do
    owner=$(dpkg -S "$p" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || fail "no package holds $path ($lib)"
  printf '%s\n' "$depends" | grep -qx "$owner" || fail "Depends lacks $owner, the package of $lib: $depends"
done
echo "PASS: Depends names the package of every library the binary links: $(echo $depends)"

$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "./$deb"
installed=$(/usr/bin/paint-kettle --version | head -1)
[ "$installed" = "paint-kettle $version" ] || fail "the installed program says '$installed'"
echo "PASS: the installed program says '$installed'"
$sudo apt-get -o DPkg::Lock::Timeout=600 remove -y -qq paint-kettle
[ ! -e /usr/bin/paint-kettle ] || fail "/usr/bin/paint-kettle is still there after the removal"
echo "PASS: the package installs, runs and is removed again"
