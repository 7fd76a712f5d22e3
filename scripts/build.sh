#!/usr/bin/env bash
# Configures and builds everything into ./build (through ccache when it is
# installed).
set -euo pipefail
cd "$(dirname "$0")/.."
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}"
cmake --build build -j"$(nproc)"
