#!/bin/sh
# Builds the scene file fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs it for SECONDS (default 60), seeded with the JSON files under assets/ and
# fuzz/seeds/. A crash leaves its input in build-fuzz/artifacts/ and makes this script fail.
#   tools/fuzz.sh [SECONDS]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS] (a whole number, got '$seconds')" >&2; exit 2 ;;
esac

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTENHEAP_FUZZ=ON -DTENHEAP_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_scene_file -j "$(nproc)"

seeds=build-fuzz/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds" build-fuzz/fuzz-corpus build-fuzz/artifacts
find assets fuzz/seeds -name '*.json' | while read -r f; do
  cp "$f" "$seeds/$(echo "$f" | tr '/' '_')"
done

build-fuzz/fuzz/fuzz_scene_file -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
  -timeout=10 -dict=fuzz/scene_file.dict -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 \
  build-fuzz/fuzz-corpus "$seeds"
