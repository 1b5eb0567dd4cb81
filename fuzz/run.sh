#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a while (seconds, default 60)
# on a copy of its corpus. Any crash, leak, timeout or broken property
# fails the run; what the fuzzer found is left in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --workflow --preset fuzz
for tool in iconflip bitrows; do
  work=build/fuzz/corpus-$tool
  rm -rf "$work" && mkdir -p "$work" build/fuzz/findings
  echo "fuzzing $tool for ${seconds}s"
  build/fuzz/fuzz/${tool}_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -dict=fuzz/tokens.dict -artifact_prefix=build/fuzz/findings/$tool- -print_final_stats=1 \
    "$work" fuzz/corpus/$tool 2>&1 | tail -n 12
done
