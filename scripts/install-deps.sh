#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, runs and tests with.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qt6-l10n-tools
  libxlsxwriter-dev nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev libcpp-httplib-dev libssl-dev libboost1.81-dev
  libsqlite3-dev libpq-dev postgresql libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fontconfig fonts-dejavu-core fonts-sil-padauk fonts-noto-core fonts-noto-color-emoji tzdata poppler-utils python3-openpyxl
  xvfb xauth xdotool openbox libx11-dev
  clang-14 libfuzzer-14-dev
  # Packages: building them (the package tree reuses the test tree's
  # compilations through ccache) and checking them.
  ccache dpkg-dev file desktop-file-utils appstream systemd man-db groff-base lintian strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
