#!/usr/bin/env bash
# Builds the Debian packages korviwallet_<version>_<arch>.deb and
# korvi-cloud_<version>_<arch>.deb into build-package/packages (a build tree
# of its own: installed under /usr, no tests, no benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKORVI_BUILD_TESTS=OFF -DKORVI_BUILD_BENCH=OFF "${LAUNCHER[@]}"
cmake --build build-package -j"$(nproc)"
rm -f build-package/packages/*.deb
(cd build-package && cpack -G DEB)
ls build-package/packages/*.deb
