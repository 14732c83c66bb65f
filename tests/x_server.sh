# A private X server for the built program, shared by tests/real_window.sh and
# bench/real_program.sh, which source this file after making their work folder $tmp.
#   start_xvfb W H    starts Xvfb with a W x H screen on a free display and exports DISPLAY;
#                     returns 1 when it has not started within 10 s (its log: $tmp/xvfb.log)
#   stop_processes    stops the program ($prog_pid) and the X server ($xvfb_pid) where they run
#   now_ms            the time in milliseconds

xvfb_pid=""
prog_pid=""

now_ms() { date +%s%3N; }

stop_processes() {
  local pid
  for pid in "$prog_pid" "$xvfb_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
}

start_xvfb() {
  local end
  : >"$tmp/display"
  Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  end=$(($(now_ms) + 10000))
  until grep -q '^[0-9][0-9]*$' "$tmp/display"; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$(now_ms)" -ge "$end" ]; then return 1; fi
    sleep 0.02
  done
  DISPLAY=:$(head -1 "$tmp/display")
  export DISPLAY
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}
