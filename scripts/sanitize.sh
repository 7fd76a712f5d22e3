#!/usr/bin/env bash
# The store, cloud and service tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-asan (only those test targets), and
# run; any sanitizer report fails the test that made it.
#   bash scripts/sanitize.sh   (after scripts/install-deps.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
TARGETS=(store_tests store_row_filter_test cloud_session_tests cloud_download_tests cloud_client_tests reliability_tests
  korvi_cloud_auth_test korvi_cloud_data_test korvi_cloud_paging_test korvi_cloud_migrate_test
  korvi_cloud_download_test korvi_cloud_multi_process_test korvi_cloud_hardening_test
  korvi_cloud_service_crash_test korvi_cloud_router_test korvi_cloud_command_line_test)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" \
  -DKORVI_SANITIZE=ON -DKORVI_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)" --target "${TARGETS[@]}"

if [ -z "${KORVI_TEST_PG_URI:-}" ] && [ -f tests/server/pg-env.sh ]; then
  eval "$(bash tests/server/pg-env.sh start)"
  trap 'bash tests/server/pg-env.sh stop >/dev/null 2>&1 || true' EXIT
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Fewer crash trials than in the plain build: each writer runs instrumented.
export KORVI_CRASH_TRIALS=${KORVI_CRASH_TRIALS:-30}
# Targets of the tree that were not built show up as *_NOT_BUILT: not ours
# here. The service's resident-size limits are checked in the plain build
# only: ASan's allocator keeps freed memory (its quarantine alone is 256 MiB).
ctest --test-dir build-asan -j"$(nproc)" --output-on-failure --timeout 600 -E '_NOT_BUILT|LeaveMemoryFlat' -LE x11
