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
ctest --test-dir build -j"$(nproc)" --output-on-failure --timeout 300 -LE x11
# The real program under Xvfb: a case whose X server stops answering (seen
# rarely on a loaded machine, with the program itself still running) is run
# once more before it counts as failed.
ctest --test-dir build --output-on-failure --timeout 300 -L x11 --repeat until-pass:2
