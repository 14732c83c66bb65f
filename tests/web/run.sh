#!/bin/sh
# The browser tests: installs what they need (Debian's headless Chromium, WebKitGTK's
# WebKitWebDriver with Xvfb, Firefox ESR, the websocket client for Python, the desktop build's
# packages), builds the site (platform/sdl/web/build.sh) and the desktop frame tool, and runs
# tests/web/web_test.py in Chromium, then tests/web/engines_test.py's round in each of the three
# engines. Screenshots go to build-web/shots.
#   tests/web/run.sh
set -eu
cd "$(dirname "$0")/../.."

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
missing=""
for p in python3-websocket build-essential cmake pkg-config libsdl2-dev libspng-dev libgtest-dev \
  webkit2gtk-driver xvfb firefox-esr; do
  installed "$p" || missing="$missing $p"
done
if ! installed chromium-headless-shell && ! installed chromium; then
  # The headless shell where the archive has it (Debian 12 does), the whole browser otherwise.
  if apt-cache show chromium-headless-shell >/dev/null 2>&1; then
    missing="$missing chromium-headless-shell"
  else
    missing="$missing chromium"
  fi
fi
cmake/install-packages.sh $missing

platform/sdl/web/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
cmake -S . -B build-web/desktop -DPK_BENCH=OFF >/dev/null
cmake --build build-web/desktop -j "$jobs" --target pk_frame_dump
status=0
/usr/bin/python3 tests/web/web_test.py build-web/site build-web/desktop/tests/pk_frame_dump \
  build-web/shots || status=1
start=$(date +%s)
/usr/bin/python3 tests/web/engines_test.py build-web/site build-web/desktop/tests/pk_frame_dump \
  build-web/shots || status=1
echo "the round in the three engines: $(($(date +%s) - start)) s" >&2
exit $status
