#!/usr/bin/env bash
# Paint Kettle in a real X window: the built program is started on a private X server, driven
# with the pointer and the keyboard like a child would, and every result is read back from
# screenshots of the X screen.
#
#   tests/real_window.sh PATH-TO-paint-kettle
#
# Needs Xvfb, xdotool, xwd and ImageMagick's convert (Debian: xvfb xdotool x11-apps imagemagick).
# The screenshots go to real_window/ in the current directory when that is a build tree (ctest
# runs the test there), otherwise to a new temporary directory; the last line printed says where.
set -u

prog=${1:-}
if [ -z "$prog" ] || [ ! -x "$prog" ]; then
  echo "usage: $0 PATH-TO-paint-kettle" >&2
  exit 2
fi
case $prog in /*) ;; *) prog=$PWD/$prog ;; esac

for tool in Xvfb xdotool xwd convert od awk timeout; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL: $tool is missing (Debian packages: xvfb xdotool x11-apps imagemagick)"
    echo "0 passed, 1 failed"
    exit 1
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pk-real-window.XXXXXX")
if [ -f CMakeCache.txt ] || [ -f CTestTestfile.cmake ]; then
  shots=$PWD/real_window
  mkdir -p "$shots"
  rm -f "$shots"/*.png
else
  shots=$tmp/shots
  mkdir -p "$shots"
fi

. "$(dirname "$0")/x_server.sh"
cleanup() {
  stop_processes
  # The screenshots stay when they live in the build tree; the rest of the work files go.
  case $shots in
    "$tmp"/*) find "$tmp" -maxdepth 1 -type f -delete ;;
    *) rm -rf "$tmp" ;;
  esac
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

passed=0
failed=0
pass() {
  passed=$((passed + 1))
  echo "PASS: $*"
}
fail() {
  failed=$((failed + 1))
  echo "FAIL: $*"
}
detail() { sed 's/^/      /'; }
finish() {
  echo "screenshots: $shots"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}
# A step the rest cannot do without.
fatal() {
  fail "$*"
  echo "(the remaining steps need this one and are not run)"
  finish
}

# ---- The command line and the missing display, before any X server exists ----

out=$(timeout 10 "$prog" --help 2>"$tmp/err")
rc=$?
if [ $rc -eq 0 ] && printf '%s' "$out" | grep -q '^Usage: paint-kettle' && [ ! -s "$tmp/err" ]; then
  pass "--help exits 0 and prints the usage"
else
  fail "--help: status $rc, output: $(printf '%s' "$out" | head -1) $(head -1 "$tmp/err")"
fi

out=$(timeout 10 "$prog" --version 2>"$tmp/err")
rc=$?
if [ $rc -eq 0 ] && printf '%s\n' "$out" | grep -Eq '^paint-kettle [0-9][^ ]*$'; then
  pass "--version exits 0 and prints '$out'"
else
  fail "--version: status $rc, output '$out'"
fi

out=$(timeout 10 "$prog" --frobnicate 2>"$tmp/err")
rc=$?
if [ $rc -eq 2 ] && [ -z "$out" ] && grep -q -- '--frobnicate' "$tmp/err"; then
  pass "an unknown argument exits 2 and names it: $(head -1 "$tmp/err")"
else
  fail "unknown argument: status $rc, stdout '$out', stderr '$(head -1 "$tmp/err")'"
fi

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$prog" 2>"$tmp/err")
rc=$?
lines=$(wc -l <"$tmp/err")
if [ $rc -eq 1 ] && [ -z "$out" ] && [ "$lines" -eq 1 ]; then
  pass "without a display it exits 1 with one line: $(cat "$tmp/err")"
else
  fail "without a display: status $rc, $lines lines on stderr:"
  detail <"$tmp/err"
fi

# ---- A private X server ----

screen_w=1280
screen_h=1024
if ! start_xvfb "$screen_w" "$screen_h"; then
  detail <"$tmp/xvfb.log"
  fatal "Xvfb did not start"
fi
echo "X server: Xvfb on $DISPLAY, ${screen_w}x${screen_h}"

# ---- Reading the screen ----
# Window coordinates throughout; WX, WY is the window's place on the screen.
WX=0
WY=0

# A fresh screenshot of the whole X screen.
grab() { timeout 10 xwd -root -silent >"$tmp/root.xwd"; }

# The colours (lower-case rrggbb) at window points given as x,y, from the last screenshot.
at() {
  local fmt="" p
  for p in "$@"; do fmt="$fmt%[hex:p{$((WX + ${p%,*})),$((WY + ${p#*,}))}] "; done
  convert "$tmp/root.xwd" -format "$fmt" info: | tr 'A-F' 'a-f' | sed 's/ $//'
}

# Keeps the window part of the last screenshot: NAME.png among the screenshots, and NAME.txt,
# one rrggbb line per pixel, row by row, for the checks below.
keep() {
  convert "$tmp/root.xwd" -crop "800x600+$WX+$WY" +repage "PNG24:$shots/$1.png"
  convert "$tmp/root.xwd" -crop "800x600+$WX+$WY" +repage -depth 8 rgb:- |
    od -An -v -tx1 -w3 | tr -d ' ' >"$tmp/$1.txt"
}

# Checks rules, read from standard input, against the kept screenshot NAME (and REF):
#   X0 Y0 X1 Y1 is C       every pixel of the rectangle is colour C
#   X0 Y0 X1 Y1 not C      no pixel of it is C
#   X0 Y0 X1 Y1 notall C   some pixel of it is not C
#   X0 Y0 X1 Y1 same       every pixel of it is as in REF
# Prints each broken rule and fails if there is one.
probe() {
  awk -v W=800 -v ref="${2:+$tmp/$2.txt}" '
    FILENAME == ARGV[1] { p[NR - 1] = $1; next }
    FILENAME == ref { r[FNR - 1] = $1; next }
    NF == 0 { next }
    {
      x0 = $1; y0 = $2; x1 = $3; y1 = $4; op = $5; c = $6
      bad = 0; first = ""; good = 0
      for (y = y0; y <= y1; y++) for (x = x0; x <= x1; x++) {
        v = p[y * W + x]
        if (op == "is") ok = (v == c)
        else if (op == "not") ok = (v != c)
        else if (op == "notall") ok = (v != c)
        else ok = (v == r[y * W + x])
        if (ok) good++
        else { bad++; if (first == "") first = "(" x "," y ") is " v }
      }
      if (op == "notall") { if (good == 0) { print "  " $0 ": every pixel is " c; broken++ } }
      else if (bad > 0) { print "  " $0 ": " bad " pixels wrong, first " first; broken++ }
    }
    END { exit broken > 0 }
  ' "$tmp/$1.txt" ${2:+"$tmp/$2.txt"} -
}

# Repeats a check on fresh screenshots until it holds or SECONDS have passed.
await() {
  local seconds=$1 end
  shift
  end=$(($(now_ms) + seconds * 1000))
  while :; do
    grab && "$@" && return 0
    [ "$(now_ms)" -lt "$end" ] || return 1
    sleep 0.03
  done
}
colour_at() { [ "$(at "$1")" = "$2" ]; }

# Pointer work on the window, in window coordinates.
click() { timeout 10 xdotool mousemove --window "$win" "$1" "$2" click 1; }
# A stroke with the left button held: press at the first point, move through the others.
stroke() {
  local args=(mousemove --window "$win" "$1" "$2" mousedown 1)
  shift 2
  while [ $# -ge 2 ]; do
    args+=(mousemove --window "$win" "$1" "$2")
    shift 2
  done
  timeout 10 xdotool "${args[@]}" mouseup 1
}

# ---- The window ----

bg=d5d2d0     # the window's background
navy=000080   # the starting colour
white=ffffff
black=000000
area="90 32 789 531"   # the drawing area
swatch="13 543 74 588" # inside the swatch's bevel
widths="9 242 78 331"  # the three width buttons

"$prog" >"$tmp/prog.out" 2>"$tmp/prog.err" &
prog_pid=$!

win=$(timeout 10 xdotool search --sync --onlyvisible --name '^Paint Kettle$' | head -1)
[ -n "$win" ] || fatal "no visible window named 'Paint Kettle' within 10 s"
pass "the window 'Paint Kettle' is on the screen"

X=-1 Y=-1 WIDTH=0 HEIGHT=0
eval "$(timeout 10 xdotool getwindowgeometry --shell "$win")"
if [ "$WIDTH" -eq 800 ] && [ "$HEIGHT" -eq 600 ]; then
  pass "the window is 800 x 600"
else
  fail "the window is $WIDTH x $HEIGHT, not 800 x 600"
fi
cx=$(((screen_w - 800) / 2))
cy=$(((screen_h - 600) / 2))
if [ "$X" -eq $cx ] && [ "$Y" -eq $cy ]; then
  pass "the window is centred at ($X, $Y)"
else
  fail "the window is at ($X, $Y), not centred at ($cx, $cy)"
fi
WX=$X
WY=$Y

# The first frame: the whole layout, the white area and the navy swatch.
start_rules() {
  printf '%s\n' "$area is $white" "$swatch is $navy" "$widths notall $bg" \
    "80 30 87 531 is $bg" "9 334 78 533 notall $bg" "9 30 78 239 notall $bg"
}
start_ok() { keep start && start_rules | probe start >/dev/null; }
if await 5 start_ok; then
  pass "the first frame shows the layout: white area, navy swatch, tools, widths and palette"
else
  fail "the first frame is not the starting layout:"
  start_rules | probe start | detail
fi

# ---- The pencil ----

stroke 150 150 200 150 250 150 300 150 350 150 400 150
if await 5 colour_at 400,150 $navy; then
  keep pencil
  rules=$(printf '%s\n' "150 148 400 152 is $navy" "150 147 400 147 is $white" \
    "150 153 400 153 is $white" "90 32 140 531 is $white" "410 32 789 531 is $white" \
    "90 32 789 140 is $white" "90 160 789 531 is $white")
  if probe pencil <<<"$rules" >"$tmp/why"; then
    pass "a pencil stroke from (150,150) to (400,150) is navy and 5 pixels thick, white around it"
  else
    fail "the pencil stroke is not as drawn:"
    detail <"$tmp/why"
  fi
else
  keep pencil
  fail "the pencil stroke's end (400,150) did not turn navy: it is $(at 400,150)"
fi

# ---- The eraser: a 50-pixel white band across the stroke ----

click 44 135
stroke 275 110 275 150 275 190
if await 5 colour_at 275,150 $white; then
  keep eraser
  rules=$(printf '%s\n' "$widths is $bg" "252 148 298 152 is $white" "150 148 245 152 is $navy" \
    "305 148 400 152 is $navy")
  if probe eraser <<<"$rules" >"$tmp/why"; then
    pass "the eraser hides the width buttons and rubs a 50-pixel band out of the stroke"
  else
    fail "the eraser:"
    detail <"$tmp/why"
  fi
else
  keep eraser
  fail "the eraser stroke did not rub out (275,150): it is $(at 275,150)"
fi

# ---- The kettle and the colouring pages ----

click 44 205
widths_hidden() { keep "$1" && probe "$1" <<<"$widths is $bg" >/dev/null; }
widths_shown() { keep "$1" && probe "$1" <<<"$widths notall $bg" >/dev/null; }
if await 5 widths_hidden kettle; then
  pass "choosing the kettle keeps the width buttons hidden"
else
  fail "with the kettle the width buttons show"
fi

# Each thumbnail puts down its own page: the page on the area, reduced to a tenth by averaging
# 10 x 10 blocks, is the thumbnail shown (the thumbnails are grey).
page_matches_thumb() {
  awk -v W=800 -v left="$1" '
    { p[NR - 1] = $1 }
    END {
      for (i = 0; i < 256; i++) hex[sprintf("%02x", i)] = i
      for (ty = 0; ty < 50; ty++) for (tx = 0; tx < 70; tx++) {
        sum = 0
        for (y = 32 + ty * 10; y < 42 + ty * 10; y++) for (x = 90 + tx * 10; x < 100 + tx * 10; x++) {
          v = p[y * W + x]
          sum += 299 * hex[substr(v, 1, 2)] + 587 * hex[substr(v, 3, 2)] + 114 * hex[substr(v, 5, 2)]
        }
        g = int((sum + 50000) / 100000)
        t = hex[substr(p[(541 + ty) * W + left + 2 + tx], 1, 2)]
        if (g - t > 1 || t - g > 1) { bad++; if (!first) first = "block " tx "," ty ": page " g ", thumbnail " t }
      }
      if (bad) print bad " of 3500 blocks differ, first " first
      exit bad > 0
    }' "$tmp/$2.txt"
}
put_page() { keep "$2" && page_matches_thumb "$1" "$2" >"$tmp/why"; }
# The ladybird comes last and stays for the kettle.
for page in "blank 88" "1 168" "2 248" "4 408" "5 488" "3 328"; do
  name=${page% *}
  left=${page#* }
  click $((left + 37)) 566
  [ "$name" = blank ] && name="clear" || name="page $name"
  if await 5 put_page "$left" "${name// /}"; then
    pass "the $name thumbnail (x $left) puts down what it shows"
  else
    fail "the $name thumbnail (x $left) does not put down what it shows:"
    detail <"$tmp/why"
  fi
done

# Picks the palette colour at palette point (x, y) and waits for the swatch to show it.
pick() {
  local x=$((9 + $1)) y=$((334 + $2))
  grab
  picked=$(at $x,$y)
  click $x $y
  await 5 swatch_shows "$picked"
}
swatch_shows() { keep swatch && probe swatch <<<"$swatch is $1" >/dev/null; }

if pick 34 66; then
  pass "a click on the palette's green row (34,66) makes the swatch #$picked"
else
  fail "the swatch did not take the palette colour #$picked: it is $(at 44,566)"
fi
green=$picked

# A closed area of the page: the largest white part of it, 4-connected, that keeps off the area's
# edges and has 1000 to 80000 pixels. Prints "x y size" with a point of it found on a grid.
find_area() {
  awk -v W=800 '
    { p[NR - 1] = $1 }
    END {
      best = 0
      for (y = 42; y < 532; y += 10) for (x = 100; x < 790; x += 10) {
        i = y * W + x
        if (p[i] != "ffffff" || (i in seen)) continue
        n = 0; edge = 0; head = 0; tail = 0; q[tail++] = i; seen[i] = 1
        while (head < tail) {
          j = q[head++]; n++; jx = j % W; jy = int(j / W)
          if (jx == 90 || jx == 789 || jy == 32 || jy == 531) edge = 1
          if (jx > 90 && !((j - 1) in seen) && p[j - 1] == "ffffff") { seen[j - 1] = 1; q[tail++] = j - 1 }
          if (jx < 789 && !((j + 1) in seen) && p[j + 1] == "ffffff") { seen[j + 1] = 1; q[tail++] = j + 1 }
          if (jy > 32 && !((j - W) in seen) && p[j - W] == "ffffff") { seen[j - W] = 1; q[tail++] = j - W }
          if (jy < 531 && !((j + W) in seen) && p[j + W] == "ffffff") { seen[j + W] = 1; q[tail++] = j + W }
        }
        delete q
        if (!edge && n >= 1000 && n <= 80000 && n > best) { best = n; bx = x; by = y }
      }
      if (best) print bx, by, best
    }' "$tmp/$1.txt"
}

# The kettle's result predicted from the screenshot before: the 4-connected part of the seed's
# colour inside the area takes colour C, and nothing else changes.
fill_matches() {
  awk -v W=800 -v sx="$1" -v sy="$2" -v c="$3" -v before="$tmp/$4.txt" '
    FILENAME == before { b[FNR - 1] = $1; next }
    { a[FNR - 1] = $1 }
    END {
      s = sy * W + sx; old = b[s]
      q[0] = s; in_[s] = 1; head = 0; tail = 1
      while (head < tail) {
        j = q[head++]; jx = j % W; jy = int(j / W)
        if (jx > 90 && !((j - 1) in in_) && b[j - 1] == old) { in_[j - 1] = 1; q[tail++] = j - 1 }
        if (jx < 789 && !((j + 1) in in_) && b[j + 1] == old) { in_[j + 1] = 1; q[tail++] = j + 1 }
        if (jy > 32 && !((j - W) in in_) && b[j - W] == old) { in_[j - W] = 1; q[tail++] = j - W }
        if (jy < 531 && !((j + W) in in_) && b[j + W] == old) { in_[j + W] = 1; q[tail++] = j + W }
      }
      for (j = 0; j < 480000; j++) {
        want = (j in in_) ? c : b[j]
        if (a[j] == want) continue
        if (j in in_) { unfilled++; if (!f1) f1 = "(" j % W "," int(j / W) ") " a[j] }
        else { changed++; if (!f2) f2 = "(" j % W "," int(j / W) ") " b[j] " -> " a[j] }
        if (b[j] == "000000") blackgone++
      }
      if (unfilled) print unfilled " of " tail " pixels of the area not filled, first " f1
      if (changed) print changed " pixels outside the area changed (" blackgone + 0 " of them black), first " f2
      exit unfilled + changed > 0
    }' "$tmp/$4.txt" "$tmp/$5.txt"
}

# The ladybird page, or when it has no closed area (a page not drawn yet comes out white),
# the first other page that has one.
keep page
found=$(find_area page)
fill_page=3
for page in "1 168" "2 248" "4 408" "5 488"; do
  [ -z "$found" ] || break
  echo "note: page $fill_page has no closed area to fill; trying page ${page% *}"
  fill_page=${page% *}
  click $((${page#* } + 37)) 566
  await 5 put_page "${page#* }" page
  found=$(find_area page)
done
if [ -z "$found" ]; then
  fail "no colouring page has a closed area to fill"
else
  read -r fx fy fsize <<<"$found"
  click "$fx" "$fy"
  filled() { keep fill && fill_matches "$fx" "$fy" "$green" page fill >"$tmp/why"; }
  if await 5 filled; then
    pass "the kettle at ($fx,$fy) fills that part of page $fill_page ($fsize pixels) with #$green; the outlines stay black"
  else
    fail "the kettle at ($fx,$fy):"
    detail <"$tmp/why"
  fi

  # A click on an outline pours nothing. The colour picked next shows that the click was
  # handled before the screenshot is checked.
  bx=$(awk -v W=800 -v black=$black '$1 == black { j = NR - 1; x = j % W; y = int(j / W)
         if (x > 90 && x < 789 && y > 32 && y < 531) { print x, y; exit } }' "$tmp/fill.txt")
  read -r ox oy <<<"$bx"
  click "$ox" "$oy"
  if pick 34 133; then
    keep outline
    if probe outline fill <<<"$area same" >"$tmp/why"; then
      pass "the kettle on a black outline at ($ox,$oy) fills nothing; the swatch takes #$picked (blue row)"
    else
      fail "the kettle on a black outline at ($ox,$oy) changed the page:"
      detail <"$tmp/why"
    fi
  else
    fail "the swatch did not take the blue palette colour #$picked: it is $(at 44,566)"
  fi
fi
blue=$picked

# ---- The pencil again, thick, in the new colour ----

click 44 65
click 44 316
await 5 widths_shown before_thick
stroke 120 500 300 500 500 500 700 500
if await 5 colour_at 700,500 "$blue"; then
  keep thick
  rules=$(printf '%s\n' "$widths notall $bg" "120 496 700 504 is $blue" "90 32 789 490 same" \
    "90 510 789 531 same" "90 32 110 531 same" "710 32 789 531 same")
  if probe thick before_thick <<<"$rules" >"$tmp/why"; then
    pass "the pencil with the thick width draws a 10-pixel stroke in #$blue over the page"
  else
    fail "the thick pencil stroke:"
    detail <"$tmp/why"
  fi
else
  keep thick
  fail "the thick pencil stroke's end (700,500) is $(at 700,500), not #$blue"
fi

# ---- Escape ends the program ----

timeout 10 xdotool mousemove --window "$win" 400 15 windowfocus --sync "$win" key Escape
end=$(($(now_ms) + 5000))
while kill -0 "$prog_pid" 2>/dev/null && [ "$(now_ms)" -lt "$end" ]; do sleep 0.02; done
if kill -0 "$prog_pid" 2>/dev/null; then
  fail "Escape did not end the program within 5 s"
else
  wait "$prog_pid"
  rc=$?
  prog_pid=""
  if [ $rc -eq 0 ]; then
    pass "Escape ends the program with status 0"
  else
    fail "after Escape the program ended with status $rc"
  fi
fi
if [ -s "$tmp/prog.err" ]; then
  echo "note: the program wrote to stderr:"
  detail <"$tmp/prog.err"
fi

finish
