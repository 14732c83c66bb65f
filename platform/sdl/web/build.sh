#!/bin/sh
# Builds Paint Kettle for the browser into a static site, build-web/site/, from Debian's
# packages alone: emscripten from the archive, and the sources of SDL2, zlib and libspng from
# the archive this machine installs from (cmake/debian-source.sh). The libraries are built once
# into build-web/prefix; later runs only rebuild the program and the site.
#   platform/sdl/web/build.sh
set -eu
cd "$(dirname "$0")/../../.."
top=$PWD
out=$top/build-web

cmake/install-packages.sh emscripten cmake make python3 dpkg-dev
# Debian's emscripten finds its JavaScript modules (acorn) there.
export NODE_PATH=/usr/share/nodejs
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8

prefix=$out/prefix
if [ ! -f "$prefix/lib/libSDL2.a" ] || [ ! -f "$prefix/lib/libspng.a" ] ||
   [ ! -f "$prefix/lib/libz.a" ]; then
  cmake/debian-source.sh "$out/src" libsdl2 zlib libspng
  rm -rf "$out/obj/deps"
  emcmake cmake -S platform/sdl/web/deps -B "$out/obj/deps" -DPK_SOURCES="$out/src" \
    -DCMAKE_INSTALL_PREFIX="$prefix" >"$out/deps.log" 2>&1 ||
    { cat "$out/deps.log"; exit 1; }
  cmake --build "$out/obj/deps" -j "$jobs" >>"$out/deps.log" 2>&1 ||
    { tail -n 40 "$out/deps.log"; exit 1; }
  cmake --install "$out/obj/deps" >>"$out/deps.log" 2>&1
  echo "Built SDL2, zlib and libspng for the browser into $prefix"
fi

emcmake cmake -S . -B "$out/app" -DPK_TESTS=OFF -DPK_BENCH=OFF -DPK_WEB_PREFIX="$prefix" >/dev/null
cmake --build "$out/app" -j "$jobs" --target paint-kettle

# The site: the page, the program, the manifest with its icons, and the service worker that
# keeps them, named after this build so that a new build replaces what a device kept.
site=$out/site
rm -rf "$site.new"
mkdir -p "$site.new"
web=platform/sdl/web
cp "$web/index.html" "$web/manifest.webmanifest" "$web/icon-192.png" "$web/icon-512.png" "$site.new/"
cp assets/png/logo_32.png "$site.new/icon-32.png"
cp "$out/app/paint-kettle.js" "$out/app/paint-kettle.wasm" "$site.new/"
version=$(cd "$site.new" && cat index.html manifest.webmanifest paint-kettle.js paint-kettle.wasm |
  sha256sum | cut -c1-16)
sed "s/@VERSION@/$version/" "$web/sw.js" >"$site.new/sw.js"
rm -rf "$site"
mv "$site.new" "$site"
echo "Site written to $site (version $version)"
