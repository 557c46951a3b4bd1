#!/usr/bin/env bash
# Installs what building the Debian packages needs beyond the project's own packages: the
# Debian tool chain (debhelper with its CMake support, dpkg-dev) and lintian.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

packages=(debhelper dpkg-dev fakeroot lintian)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
