#!/bin/sh
# Installs what is missing, then builds and runs every test twice: a normal build, and one with
# AddressSanitizer and UndefinedBehaviorSanitizer. The reliability suite (tests/reliability: 50
# SIGKILLs of the real game during store writes, warnings of the real game) runs in both. Then
# the web build (tools/web.sh: build-web) runs the headless suites again as WebAssembly under
# node, its page is played in headless Chromium, and the four fuzzers (scene files, driver
# request lines, level files, session recordings) run side by side for a minute.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)
# A clean run writes about 8 GB of builds; say so up front rather than stop on a compiler's
# "No space left on device" minutes in.
for dir in . "${TMPDIR:-/tmp}"; do
  free_kb=$(df -Pk "$dir" | awk 'NR == 2 { print $4 }')
  if [ "$free_kb" -lt 10000000 ]; then
    echo "test.sh: only $((free_kb / 1000000)) GB free on $(cd "$dir" && pwd); a run from a clean checkout needs about 10 GB" >&2
  fi
done
# The window and screenshot tests need a display: every test run gets a virtual one.

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
xvfb-run -a -s "-screen 0 1280x1400x24" ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTENHEAP_SANITIZE=ON -DTENHEAP_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(pwd)/tools/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
  xvfb-run -a -s "-screen 0 1280x1400x24" ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900
# The tests that open a window once more on two CPUs only: a driver that forks as it starts beside
# threads of ours (which may hold a lock the child then waits for) freezes there at once, where
# many cores mostly hide the race. Each game a test starts has a time limit of its own.
two_cpus=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(pwd)/tools/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
  taskset -c "$two_cpus" xvfb-run -a -s "-screen 0 1280x1400x24" \
  ctest --test-dir build-asan --output-on-failure -R 'WindowTest|DriverEndToEnd|Warnings' --timeout 300

tools/web.sh
ctest --test-dir build-web --output-on-failure -j "$jobs" --timeout 600
# The page in headless Chromium (TENHEAP_CHROMIUM, else /usr/bin/chromium): a touch drag onto a
# slot, a screenshot, pause on hide, a second tab, progress across a reload.
(cd web/tests && npm ci --no-audit --no-fund && node --test)

if [ -x tools/fuzz.sh ]; then tools/fuzz.sh 60; fi
