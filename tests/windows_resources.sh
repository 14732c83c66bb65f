#!/bin/sh
# What Windows reads from paint-kettle.exe before it runs a line of it: the GUI subsystem (no
# console window), the icon in its four sizes, the version information, the manifest, and DLLs
# that are all either Windows' own or packed beside the program.
#   tests/windows_resources.sh PATH-TO-paint-kettle.exe VERSION
# Needs MinGW-w64's binutils (objdump, windres).
set -u
exe=${1:?usage: tests/windows_resources.sh PATH-TO-paint-kettle.exe VERSION}
version=${2:?usage: tests/windows_resources.sh PATH-TO-paint-kettle.exe VERSION}
tools=x86_64-w64-mingw32
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pk-resources.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0
check() { # WHAT COMMAND...
  what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    passed=$((passed + 1))
    echo "PASS: $what"
  else
    failed=$((failed + 1))
    echo "FAIL: $what"
  fi
}

$tools-objdump -p "$exe" >"$tmp/headers"
$tools-windres -i "$exe" -O rc >"$tmp/resources.rc"
check "the GUI subsystem: no console window opens" grep -q 'Subsystem.*(Windows GUI)' "$tmp/headers"
check "one icon group" awk '/RT_GROUP_ICON/ { n++ } END { exit n != 1 }' "$tmp/resources.rc"
# Each image starts with a bitmap header (40 bytes, then the width) or, at 256, a PNG signature.
awk '/RT_ICON \*\// { want = 2; next }
     want == 2 { want = 1; next }
     want == 1 { want = 0; gsub(/[ ,]+/, " "); split($0, w, " ")
                 print (w[1] == "0x474e5089L" ? "png" : w[2]) }' "$tmp/resources.rc" >"$tmp/icons"
check "the ladybird at 16, 32, 48 and 256 pixels ($(tr '\n' ' ' <"$tmp/icons"))" \
  test "$(sort "$tmp/icons" | tr '\n' ' ')" = "0x10L 0x20L 0x30L png "
# Windows shows the first version resource (Explorer's Details, the Task Manager): there must be
# one, ours, and no library's beside it.
check "one version resource ($(grep -c '^[^ ]* VERSIONINFO' "$tmp/resources.rc"))" \
  test "$(grep -c '^[^ ]* VERSIONINFO' "$tmp/resources.rc")" -eq 1
check "version information: ours (OriginalFilename paint-kettle.exe)" \
  test "$(sed -n 's/.*"OriginalFilename", "\(.*\)".*/\1/p' "$tmp/resources.rc")" = paint-kettle.exe
check "version information: the product's name" grep -q '"ProductName", "Paint Kettle"' "$tmp/resources.rc"
check "version information: version $version" grep -q "\"ProductVersion\", \"$version\"" "$tmp/resources.rc"
check "version information: the licence" grep -q '"LegalCopyright", ".*MIT' "$tmp/resources.rc"
check "a manifest that declares the DPI behaviour: per-monitor aware" \
  grep -q 'PerMonitorV2' "$exe"
dir=$(dirname "$exe")
sed -n 's/^[[:space:]]*DLL Name: //p' "$tmp/headers" >"$tmp/dlls"
missing=""
while read -r dll; do
  case $(echo "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll | user32.dll | msvcrt.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll) ;;
    *) [ -f "$dir/$dll" ] || missing="$missing $dll" ;;
  esac
done <"$tmp/dlls"
check "every DLL it names is Windows' own or beside it ($(tr '\n' ' ' <"$tmp/dlls"))" \
  test -z "$missing"
[ -z "$missing" ] || echo "      missing:$missing"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
