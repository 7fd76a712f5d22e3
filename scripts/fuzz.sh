#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into ./build-fuzz (ASan and UBSan)
# and runs each for FUZZ_SECONDS (60 by default) from its seed corpus.
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh   (a longer run)
set -euo pipefail
cd "$(dirname "$0")/.."
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
TARGETS=(dates_fuzz amounts_fuzz tx_filter_fuzz session_file_fuzz route_bodies_fuzz http_requests_fuzz)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" \
  -DCMAKE_CXX_COMPILER=clang++-14 -DKORVI_FUZZ=ON -DKORVI_BUILD_TESTS=OFF -DKORVI_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${TARGETS[@]}"
FUZZ_BUILD=build-fuzz bash tests/fuzz/run.sh "${TARGETS[@]}"
