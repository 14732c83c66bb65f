#!/bin/sh
# Runs a program of the Windows build under Wine, in the build's own Wine prefix
# (build-windows/wine, made on first use), with the Windows builds of SDL2 and libspng on its
# DLL path and Wine's own messages off.
#   cmake/wine.sh PROGRAM.exe [ARGUMENT...]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${PK_WINEPREFIX:-$top/build-windows/wine}"
export WINEDEBUG=-all
# Wine names the Unix files of Windows paths in the character set of the Unix locale: without a
# UTF-8 locale (no LANG at all, as on a bare machine) a folder named in Polish or Chinese cannot
# be made or found.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *UTF-8* | *utf-8* | *UTF8* | *utf8*) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac
# No offer to install Mono or Gecko: the program needs neither. No menu entries or icons made on
# this machine's desktop for the shortcuts an installer makes in the prefix (winemenubuilder).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The DLLs built here, unless PK_WINEPATH says otherwise (empty: only those beside the program).
export WINEPATH="${PK_WINEPATH-$top/build-windows/prefix/bin;$top/build-windows/prefix/lib}"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64
if [ ! -f "$WINEPREFIX/.ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.ready" ]; then
      start=$(date +%s%3N)
      "$wine" wineboot -i >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.ready"
      echo "wine: prefix $WINEPREFIX made in $(($(date +%s%3N) - start)) ms" >&2
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
