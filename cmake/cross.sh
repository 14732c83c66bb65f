# What the cross builds (cmake/windows.sh, cmake/arm64.sh) share; sourced, with `top`, `out`,
# `jobs`, `generator` and a `log` function set by the script.

# Builds the cross program in $1 (configured there already), stopping on an error or a warning
# with what the compiler said; $2 names the build in the message.
build_cleanly() {
  if ! cmake --build "$1" -j "$jobs" >>"$out/program.log" 2>&1 ||
    grep -q 'warning:' "$out/program.log"; then
    grep -E -A5 'warning:|error:|FAILED' "$out/program.log" | head -n 60
    echo "$2: the program did not build cleanly (all of it: $out/program.log)" >&2
    exit 1
  fi
}

# The program built for this machine in build-linux, which the cross builds' real-window tests
# compare with; one build for both.
build_host_program() {
  log "building the program for this machine, which the real-window test compares with"
  cmake -S . -B "$top/build-linux" $generator -DPK_TESTS=OFF -DPK_BENCH=OFF >"$out/host.log" 2>&1 &&
    cmake --build "$top/build-linux" -j "$jobs" --target paint-kettle >>"$out/host.log" 2>&1 ||
    { tail -n 30 "$out/host.log"; exit 1; }
}
