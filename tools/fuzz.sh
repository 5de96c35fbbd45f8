#!/bin/sh
# Builds the fuzzers with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs each for SECONDS (default 60), side by side:
#   scene_file    the scene loader, seeded with the JSON files under assets/ and fuzz/seeds/
#   driver_lines  the automation driver's request lines on the test scene, each input on the
#                 scene as loaded (fuzz/seeds/driver/)
#   level_file    the game's levels.json, loaded with the real pieces and panels and played
#                 (assets/scenes/levels.json is too large to mutate well: fuzz/seeds/levels/)
#   replay_file   session recordings read by --replay and played on the test scene
#                 (fuzz/seeds/replay/)
# A crash leaves its input in build-fuzz/artifacts/<target>- and makes this script fail. Each
# target's executions are printed at the end.
#   tools/fuzz.sh [SECONDS]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS] (a whole number, got '$seconds')" >&2; exit 2 ;;
esac
targets="scene_file driver_lines level_file replay_file"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTENHEAP_FUZZ=ON -DTENHEAP_BENCH=OFF >/dev/null
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
cmake --build build-fuzz --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done) -j "$jobs"

seeds=build-fuzz/fuzz-seeds
rm -rf "$seeds"
mkdir -p build-fuzz/artifacts
for t in $targets; do mkdir -p "$seeds/$t" "build-fuzz/fuzz-corpus/$t"; done
find assets fuzz/seeds -name '*.json' | while read -r f; do
  cp "$f" "$seeds/scene_file/$(echo "$f" | tr '/' '_')"
done
cp fuzz/seeds/driver/* "$seeds/driver_lines/"
cp fuzz/seeds/levels/* "$seeds/level_file/"
cp fuzz/seeds/replay/* "$seeds/replay_file/"

pids=""
for t in $targets; do
  dict=""
  [ "$t" = scene_file ] || [ "$t" = level_file ] && dict=-dict=fuzz/scene_file.dict
  # The fuzzers that keep one world between inputs leave allocations to the next input, and a
  # leak check after each such input took most of the run: they look for leaks at the end.
  leaks=""
  [ "$t" = scene_file ] || leaks=-detect_leaks=0
  # The driver's inputs reach tens of thousands of features, most seen fewer than the default 255
  # times: the list of rare ones grew into the thousands and searching it for every feature of
  # every input took a third of the run. Features seen 16 times are common enough.
  rare=""
  [ "$t" = driver_lines ] && rare=-entropic_feature_frequency_threshold=16
  build-fuzz/fuzz/fuzz_$t -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
    -timeout=10 $dict $leaks $rare -artifact_prefix="build-fuzz/artifacts/$t-" -print_final_stats=1 \
    "build-fuzz/fuzz-corpus/$t" "$seeds/$t" >"build-fuzz/$t.log" 2>&1 &
  pids="$pids $!"
done
status=0
for pid in $pids; do wait "$pid" || status=1; done
for t in $targets; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$t.log" | tail -n 1)
  echo "fuzz_$t: ${runs:-?} executions in $seconds s"
  if grep -q 'ERROR: \|SUMMARY: ' "build-fuzz/$t.log"; then
    status=1
    grep -A 30 'ERROR: ' "build-fuzz/$t.log" | head -40
  fi
done
exit $status
