#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (a throwaway
# PostgreSQL on loopback serves the service's PostgreSQL cases).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -f tests/server/pg-env.sh ]; then
  eval "$(bash tests/server/pg-env.sh start)"
  trap 'bash tests/server/pg-env.sh stop >/dev/null 2>&1 || true' EXIT
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build -j"$(nproc)" --output-on-failure --timeout 300
