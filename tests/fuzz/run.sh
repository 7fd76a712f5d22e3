#!/usr/bin/env bash
# Runs every fuzz target for a bounded time from its seed corpus and prints
# one line per target: executions and crashes (a crash, leak or sanitizer
# report ends the target's run and is kept as crash-* in the work folder).
#   FUZZ_BUILD=build-fuzz FUZZ_SECONDS=60 bash tests/fuzz/run.sh [TARGET...]
# Exits 1 when any target found something.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD="${FUZZ_BUILD:-build-fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
WORK="$BUILD/fuzz-work"
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(dates_fuzz amounts_fuzz tx_filter_fuzz session_file_fuzz route_bodies_fuzz http_requests_fuzz)

failed=0
for t in "${TARGETS[@]}"; do
  bin="$BUILD/tests/fuzz/$t"
  mkdir -p "$WORK/$t/corpus" "$WORK/$t/artifacts"
  log="$WORK/$t/log"
  # New inputs go to the work corpus; the seeds in the tree stay as they are.
  "$bin" -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$WORK/$t/artifacts/" "$WORK/$t/corpus" "tests/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  crashes=$(find "$WORK/$t/artifacts" -type f | wc -l)
  [ $rc -ne 0 ] && [ "$crashes" -eq 0 ] && crashes=1
  printf '%-20s executions=%-10s crashes=%s  (%ss)\n' "$t" "${execs:-0}" "$crashes" "$SECONDS_EACH"
  if [ "$crashes" -ne 0 ]; then
    failed=1
    grep -E "ERROR|SUMMARY|violated|runtime error" "$log" | head -5
  fi
done
exit $failed
