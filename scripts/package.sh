#!/usr/bin/env bash
# package.sh [BUILD_DIR]: builds the installed programs (Release, prefix /usr) and makes the Debian
# package of them with cpack; prints the package's path. Install it with
#   sudo apt-get install ./build/package/lanscout_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/package}
"$root/scripts/setup.sh"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
# Only what the package holds; the tests are not built.
cmake --build "$dir" --target lanscout lanscout-cli lanscout-cli-manpage -- -j"$(nproc)"
rm -f "$dir"/lanscout_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/lanscout_*.deb)
dpkg-deb -f "$deb" Package Version Depends
echo "$deb"
