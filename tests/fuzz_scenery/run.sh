#!/usr/bin/env bash
# Builds the airport-scenery decoder alone with clang and libFuzzer (address and undefined
# sanitizers), seeds a corpus with the BGL writer and fuzzes for about two minutes.
# A crash fails and names the input that caused it.
# Usage: tests/fuzz_scenery/run.sh [seconds]   (work folder: build-fuzz/)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-120}"
out=build-fuzz
mkdir -p "$out/corpus" "$out/artifacts"
flags=(-std=c++20 -O1 -g -I. -Wall -Wextra)
decoder=(scenery/bgl_decode.cpp scenery/stand_naming.cpp foundation/geometry.cpp)
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  tests/fuzz_scenery/bgl_fuzz.cpp "${decoder[@]}" -lfmt -o "$out/bgl_fuzz"
clang++ "${flags[@]}" tests/fuzz_scenery/bgl_fuzz_seeds.cpp tests/support/bgl_writer.cpp \
  tests/support/bgl_hex_fixture.cpp -o "$out/bgl_fuzz_seeds"
"$out/bgl_fuzz_seeds" "$out/corpus"
status=0
"$out/bgl_fuzz" "$out/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/artifacts/" -print_final_stats=1 >"$out/fuzz.log" 2>&1 || status=$?
tail -n 15 "$out/fuzz.log"
if [ "$status" -ne 0 ]; then
  echo "fuzzing the airport-scenery decoder failed; input:" $(ls "$out"/artifacts/* 2>/dev/null)
  exit 1
fi
