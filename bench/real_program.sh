#!/usr/bin/env bash
# Measures the built program in a real X window on a private X server and prints a table:
#   (a) start to the first complete frame, (b) peak resident memory, (c) what an idle window
#   costs, (d) an eraser stroke of 2000 moves: CPU per move, and the screen up to date after it;
#   then the same at a pen's pace, 500 moves 4 ms apart.
#
#   bench/real_program.sh [PROGRAM] [STARTS]     (defaults: build/paint-kettle, 10 starts)
#
# With PK_KEEP_SHOTS=DIR the screen before and after the 2000-move stroke is kept there as PNG.
# The results of a run on the project's machine are in bench/REAL_PROGRAM.md.
#
# Needs Xvfb, xdotool, xwd, ImageMagick's convert (Debian: xvfb xdotool x11-apps imagemagick)
# and a C compiler with the X11 headers (libx11-dev, libxext-dev) for the frame watcher below.
set -u

prog=${1:-build/paint-kettle}
starts=${2:-10}
if [ ! -x "$prog" ]; then
  echo "usage: $0 [PROGRAM] [STARTS]  (no program at $prog)" >&2
  exit 2
fi
case $prog in /*) ;; *) prog=$PWD/$prog ;; esac
for tool in Xvfb xdotool xwd convert cc awk timeout; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "$tool is missing" >&2
    exit 1
  }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pk-real-program.XXXXXX")
. "$(dirname "$0")/../tests/x_server.sh"
cleanup() {
  stop_processes
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
die() {
  echo "real_program: $*" >&2
  exit 1
}

# ---- The frame watcher ----
# Starts the program and reads the screen where its window will be, 800 x 600 at X, Y, as fast
# as the X server answers, from just before the fork on. The frame is complete once the screen
# there has stopped changing for STABLE ms; the time reported is that of the first reading that
# showed it (the reading before it did not). Then the program gets SIGTERM.
# Prints: "first_change_us complete_us previous_reading_us readings mean_reading_us status"
cat >"$tmp/watch.c" <<'EOF'
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

// The region through shared memory: the server copies it straight into our buffer.
static XImage* image;
static XShmSegmentInfo shm;

static uint64_t read_screen(Display* d, Window root, int x, int y, const char* keep) {
  if (!XShmGetImage(d, root, image, x, y, AllPlanes)) exit(3);
  uint64_t h = 1469598103934665603ULL;
  for (int r = 0; r < 600; ++r) {
    const uint64_t* row = (const uint64_t*)(image->data + (size_t)r * image->bytes_per_line);
    for (int i = 0; i < 400; ++i) h = (h ^ row[i]) * 1099511628211ULL;
  }
  if (keep) {
    FILE* f = fopen(keep, "wb");
    fprintf(f, "P6\n800 600\n255\n");
    for (int r = 0; r < 600; ++r)
      for (int c = 0; c < 800; ++c) {
        unsigned long p = XGetPixel(image, c, r);
        fputc((int)(p >> 16 & 255), f);
        fputc((int)(p >> 8 & 255), f);
        fputc((int)(p & 255), f);
      }
    fclose(f);
  }
  return h;
}

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  const int x = atoi(argv[1]), y = atoi(argv[2]), stable_ms = atoi(argv[3]);
  const char* keep = argv[4];
  Display* d = XOpenDisplay(NULL);
  if (!d) return 3;
  Window root = DefaultRootWindow(d);
  const int screen = DefaultScreen(d);
  image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, NULL,
                          &shm, 800, 600);
  if (!image || image->bits_per_pixel != 32) return 3;
  shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * 600, IPC_CREAT | 0600);
  shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  if (!XShmAttach(d, &shm)) return 3;
  XSync(d, False);
  shmctl(shm.shmid, IPC_RMID, NULL);
  const uint64_t empty = read_screen(d, root, x, y, NULL);
  const long long t0 = now_us();
  pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[5], argv + 5);
    _exit(127);
  }
  uint64_t last = empty;
  long long first_change = -1, changed_at = -1, before_change = -1, prev = t0, t = t0;
  long readings = 0;
  for (;;) {
    const uint64_t h = read_screen(d, root, x, y, NULL);
    t = now_us();
    ++readings;
    if (h != last) {
      if (first_change < 0) first_change = t;
      changed_at = t;
      before_change = prev;
      last = h;
    }
    prev = t;
    if (changed_at >= 0 && t - changed_at > stable_ms * 1000LL) break;
    if (t - t0 > 20000000LL) break;
  }
  read_screen(d, root, x, y, keep);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  printf("%lld %lld %lld %ld %lld %d\n", first_change < 0 ? -1 : first_change - t0,
         changed_at < 0 ? -1 : changed_at - t0, before_change - t0, readings,
         (t - t0) / (readings ? readings : 1),
         WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  XCloseDisplay(d);
  return changed_at < 0;
}
EOF
cc -O2 -o "$tmp/watch" "$tmp/watch.c" -lXext -lX11 || die "cannot build the frame watcher (needs libx11-dev and libxext-dev)"

# ---- A private X server ----

screen_w=1280
screen_h=1024
start_xvfb "$screen_w" "$screen_h" || die "Xvfb did not start: $(head -3 "$tmp/xvfb.log")"
WX=$(((screen_w - 800) / 2))
WY=$(((screen_h - 600) / 2))

# The colours (rrggbb) at window points x,y in the image FILE.
at() {
  local file=$1 fmt="" p
  shift
  for p in "$@"; do fmt="$fmt%[hex:p{${p%,*},${p#*,}}] "; done
  convert "$file" -format "$fmt" info: | tr 'A-F' 'a-f' | sed 's/ $//'
}
grab() { timeout 10 xwd -root -silent | convert xwd:- -crop 800x600+$WX+$WY +repage "$tmp/$1.ppm"; }

# ---- (a) Start to the first complete frame ----

: >"$tmp/starts"
for i in $(seq "$starts"); do
  r=$(timeout 30 "$tmp/watch" $WX $WY 300 "$tmp/frame.ppm" "$prog") || die "start $i: no frame"
  # The frame that stood still must be the starting one: navy swatch, white area, black border.
  got=$(at "$tmp/frame.ppm" 44,566 440,280 1,300 83,300)
  [ "$got" = "000080 ffffff 000000 d5d2d0" ] || die "start $i: the still frame is not the start ($got)"
  echo "$r" >>"$tmp/starts"
done
# Median, minimum and maximum in ms; the mean time of one reading.
read -r a_med a_min a_max a_first a_prev a_reading <<<"$(sort -n -k2 "$tmp/starts" | awk '
  { c[NR] = $2; f[NR] = $1; p[NR] = $3; rd += $5 }
  END {
    m = int((NR + 1) / 2)
    printf "%.1f %.1f %.1f %.1f %.1f %.2f\n", c[m] / 1000, c[1] / 1000, c[NR] / 1000,
      f[m] / 1000, p[m] / 1000, rd / NR / 1000
  }')"

# ---- The long run: (c) idle, (d) the eraser stroke, (b) peak memory at its end ----

"$prog" >"$tmp/prog.out" 2>"$tmp/prog.err" &
prog_pid=$!
win=$(timeout 10 xdotool search --sync --onlyvisible --name '^Paint Kettle$' | head -1)
[ -n "$win" ] || die "no window"

# CPU time in ns and context switches, summed over all the program's threads.
cpu_ns() { cat /proc/"$prog_pid"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
switches() {
  cat /proc/"$prog_pid"/task/*/status | awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s }'
}
threads() { find /proc/"$prog_pid"/task -mindepth 1 -maxdepth 1 | wc -l; }

# Settled: the starting frame is on the screen and the program is asleep.
end=$(($(now_ms) + 10000))
until grab idle0 && [ "$(at "$tmp/idle0.ppm" 44,566)" = 000080 ]; do
  [ "$(now_ms)" -lt "$end" ] || die "the first frame did not show"
  sleep 0.05
done
timeout 10 xdotool mousemove 5 5
sleep 0.5
idle_s=5
c0=$(cpu_ns)
s0=$(switches)
sleep $idle_s
c1=$(cpu_ns)
s1=$(switches)
idle_cpu_us=$(((c1 - c0) / 1000))
idle_switches=$((s1 - s0))
nthreads=$(threads)

# The eraser, and the ladybird page put down (again), so the band the eraser rubs out shows.
page_down() {
  timeout 10 xdotool mousemove --window "$win" 44 135 click 1 mousemove --window "$win" 364 566 click 1
  end=$(($(now_ms) + 10000))
  until grab page && [ "$(at "$tmp/page.ppm" 44,150)" != "$(at "$tmp/idle0.ppm" 44,150)" ] &&
    [ "$(convert "$tmp/page.ppm" -crop 31x31+$((lx - 15))+$((ly - 15)) -format '%[fx:minima.r]' info:)" = 0 ]; do
    [ "$(now_ms)" -lt "$end" ] || die "no eraser, or page 3 has no outlines where the stroke ends"
    sleep 0.05
  done
}

# A stroke of N moves of 1 to 3 pixels on a spiral inwards from radius 200 around (cx, cy), 40
# pixels closer each turn, so the 50-pixel eraser leaves no gaps between the turns; PAUSE
# seconds between moves (0: as fast as xdotool sends them). Sets lx, ly to its last point.
cx=440
cy=290
spiral() {
  awk -v cx=$cx -v cy=$cy -v moves="$1" -v pause="$2" 'BEGIN {
    n = 0; px = -1; py = -1
    for (k = 0; n <= moves && k < 100000; k++) {
      a = k * 0.0125; r = 200 - a * 200 / (10 * 3.14159265)
      if (r < 0) r = 0
      x = int(cx + r * cos(a) + 0.5); y = int(cy + r * sin(a) + 0.5)
      if (x == px && y == py) continue
      if (n == 0) printf "mousemove --window WIN %d %d mousedown 1\n", x, y
      else printf "mousemove --window WIN %d %d\n", x, y
      if (n > 0 && pause > 0) printf "sleep %s\n", pause
      px = x; py = y; n++
    }
    printf "mouseup 1\n"
    print px, py > "/dev/stderr"
  }' 2>"$tmp/last" | sed "s/WIN/$win/" | tr '\n' ' ' >"$tmp/moves"
  read -r lx ly <"$tmp/last"
}

# Draws the stroke in $tmp/moves and sets: moves, stroke_cpu_us, per_move_us, send_ms (how long
# xdotool ran), check_ms, and fresh (screenshots needed after the first until the band showed
# at the last point; 100 for never).
measure_stroke() {
  local c0 c1 t0 t1 t2
  moves=$(($(grep -o 'mousemove' "$tmp/moves" | wc -l) - 1))
  c0=$(cpu_ns)
  t0=$(now_ms)
  # shellcheck disable=SC2046
  timeout 60 xdotool $(cat "$tmp/moves")
  t1=$(now_ms)
  fresh=0
  until grab after && [ "$(convert "$tmp/after.ppm" -crop 31x31+$((lx - 15))+$((ly - 15)) \
    -format '%[fx:minima.r]' info:)" = 1 ]; do
    fresh=$((fresh + 1))
    [ "$fresh" -lt 100 ] || break
    sleep 0.01
  done
  t2=$(now_ms)
  c1=$(cpu_ns)
  stroke_cpu_us=$(((c1 - c0) / 1000))
  per_move_us=$(awk -v c=$((c1 - c0)) -v n="$moves" 'BEGIN { printf "%.1f", c / n / 1000 }')
  send_ms=$((t1 - t0))
  check_ms=$((t2 - t1))
}

spiral 2000 0
page_down
measure_stroke
fast_moves=$moves fast_cpu=$stroke_cpu_us fast_per=$per_move_us fast_send=$send_ms
fast_check=$check_ms fast_fresh=$fresh fast_end="$lx,$ly"
cp "$tmp/page.ppm" "$tmp/stroke_before.ppm"
cp "$tmp/after.ppm" "$tmp/stroke.ppm"

# The same at a pen's pace: 500 moves 4 ms apart, each one seen and shown on its own.
spiral 500 0.004
page_down
measure_stroke
paced_moves=$moves paced_cpu=$stroke_cpu_us paced_per=$per_move_us paced_send=$send_ms
paced_fresh=$fresh

hwm_kb=$(awk '/^VmHWM/ { print $2 }' /proc/"$prog_pid"/status)
rss=$(awk '/^(VmRSS|RssAnon|RssFile|RssShmem)/ { printf "%s %s kB, ", $1, $2 }' /proc/"$prog_pid"/status)

timeout 10 xdotool mousemove --window "$win" 400 15 windowfocus --sync "$win" key Escape
end=$(($(now_ms) + 5000))
while kill -0 "$prog_pid" 2>/dev/null && [ "$(now_ms)" -lt "$end" ]; do sleep 0.02; done
if kill -0 "$prog_pid" 2>/dev/null; then
  quit="none: still running 5 s after Escape"
else
  wait "$prog_pid"
  quit=$?
  prog_pid=""
fi
if [ -n "${PK_KEEP_SHOTS:-}" ]; then
  convert "$tmp/stroke_before.ppm" "$PK_KEEP_SHOTS/stroke_before.png"
  convert "$tmp/stroke.ppm" "$PK_KEEP_SHOTS/stroke_after.png"
fi

# ---- The table ----

verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print (v + 0 < g + 0) ? "met" : "NOT met" }'; }
zero() { [ "$1" -eq 0 ] && echo met || echo "NOT met"; }
fresh_text() {
  if [ "$1" -eq 0 ]; then
    echo "yes, in the first screenshot"
  elif [ "$1" -lt 100 ]; then
    echo "only after $1 more screenshots"
  else
    echo "no, not within 100 screenshots"
  fi
}
hwm_mib=$(awk -v k="$hwm_kb" 'BEGIN { printf "%.1f", k / 1024 }')

echo "| measure | result | goal | |"
echo "| --- | --- | --- | --- |"
echo "| (a) start to the first complete frame, median of $starts (min-max) | $a_med ms ($a_min-$a_max) | < 100 ms | $(verdict "$a_max" 100) |"
echo "| (b) peak resident memory, VmHWM at the end of the run | $hwm_mib MiB ($hwm_kb kB) | < 25 MB | $(verdict "$hwm_kb" 24414) |"
echo "| (c) idle ${idle_s} s: context switches, all $nthreads threads | $idle_switches | 0 | $(zero "$idle_switches") |"
echo "| (c) idle ${idle_s} s: CPU time | $idle_cpu_us µs | 0 | $(zero "$idle_cpu_us") |"
echo "| (d) eraser stroke of $fast_moves moves: CPU per move | $fast_per µs ($fast_cpu µs in all) | < 50 µs | $(verdict "$fast_per" 50) |"
echo "| (d) screen up to date after the last move | $(fresh_text "$fast_fresh") | yes | $(zero "$fast_fresh") |"
echo "| (d) the same at a pen's pace, $paced_moves moves 4 ms apart: CPU per move | $paced_per µs ($paced_cpu µs in all) | (< 50 µs) | $(verdict "$paced_per" 50) |"
echo "| (d) at a pen's pace, screen up to date after the last move | $(fresh_text "$paced_fresh") | yes | $(zero "$paced_fresh") |"
echo
echo "- (a) method: a small X client reads the 800 x 600 screen region of the window with"
echo "  XShmGetImage in a loop from just before it forks and execs the program; the frame is"
echo "  complete at the first reading equal to the frame that then stands still for 300 ms (and"
echo "  shows the navy swatch, the white area and the border). One reading takes $a_reading ms"
echo "  (the resolution); median first change of the screen there $a_first ms, median reading"
echo "  before the complete one $a_prev ms."
echo "- (b) at the end: ${rss%, }."
echo "- (c) CPU from /proc/PID/task/*/schedstat, switches from /proc/PID/task/*/status, the"
echo "  window settled and the pointer still."
echo "- (d) one xdotool process: press, $fast_moves moves of 1-3 px on a spiral from radius 200"
echo "  around ($cx,$cy) to ($fast_end), release, with the eraser over the third colouring page,"
echo "  which has outlines at the last point. CPU from schedstat over all threads, from before"
echo "  xdotool starts until a screenshot shows the band white at the last point; xdotool ran"
echo "  $fast_send ms, the check after it $fast_check ms. At a pen's pace xdotool ran $paced_send ms."
echo "- Escape at the end: exit status $quit."
