#!/usr/bin/env bash
# Installs what building and testing need (only what is missing) and
# configures a Release build in ./build. Sourced by start.sh and test.sh.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-multimedia-dev libgl-dev
  libqt6opengl6-dev
  gstreamer1.0-plugins-good gstreamer1.0-alsa
  fonts-dejavu-extra poppler-utils openssl libssl-dev libsqlite3-dev iproute2 util-linux
  xvfb openbox xdotool x11-utils
  clang-format
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
# The scripts' build fails on any compiler warning (Debian 12's compiler gives
# none); the same flags for starting and testing, so neither rebuilds the other.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEDGER_WERROR=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
