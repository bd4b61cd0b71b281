#!/usr/bin/env bash
# Fuzzes the front end (validate, normalise, parse, define) with libFuzzer
# under AddressSanitizer and UndefinedBehaviorSanitizer for a bounded time.
# Usage: tools/fuzz.sh [seconds]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DBREM_SANITIZE=ON -DBREM_FUZZ=ON -DBREM_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build build-fuzz --target brem_fuzz
work=$(mktemp -d)
cp tests/fuzz/corpus/* "$work"/
ASAN_OPTIONS=detect_leaks=1 ./build-fuzz/brem_fuzz -max_total_time="$seconds" \
  -max_len=4096 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 "$work" 2>&1 | tail -n 15
rm -rf "$work"
