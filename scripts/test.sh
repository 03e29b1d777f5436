#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize the build uses ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags=(-DCMAKE_BUILD_TYPE=Debug -DPLOTVIA_SANITIZE=ON -DPLOTVIA_BENCH=OFF)
fi
[ -n "${CI:-}" ] && flags+=(-DPLOTVIA_WERROR=ON)
# PLOTVIA_JOBS bounds the parallel compiles and tests (a machine shared by several builds).
jobs=${PLOTVIA_JOBS:-$(nproc)}
command -v ccache >/dev/null && flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j"$jobs"

# The X11 backend's tests need a display; start a private virtual one when none is set. Without
# Xvfb those tests skip, saying so; with PLOTVIA_REQUIRE_ALL set (CI) the run fails instead.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ] && ! command -v Xvfb >/dev/null; then
  if [ -n "${PLOTVIA_REQUIRE_ALL:-}" ] && [ "$PLOTVIA_REQUIRE_ALL" != 0 ]; then
    echo "test.sh: no X display and no Xvfb to start one (PLOTVIA_REQUIRE_ALL is set)" >&2
    exit 1
  fi
  echo "test.sh: no X display and no Xvfb: the X11 tests skip" >&2
fi
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      sleep 1
      break
    fi
  done
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

# Tests never read or write the user's registry file.
export PLOTVIA_REGISTRY=memory
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$jobs"
