#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need (only the missing ones).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev libgl-dev libjsoncpp-dev libxxhash-dev curl fonts-dejavu-core
  clang-14 clang-format-14 clang-tidy-14 libclang-rt-14-dev libbenchmark-dev hyperfine
  iproute2 util-linux xvfb xauth ccache
  help2man desktop-file-utils dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
