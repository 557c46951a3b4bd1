#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    clang libclang-rt-14-dev
    qt6-base-dev libqt6sql6-sqlite libgl-dev
    libsqlite3-dev libssl-dev zlib1g-dev unixodbc-dev libqt6sql6-odbc odbc-postgresql postgresql tdsodbc
    fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-noto-core fonts-noto-cjk
    libbenchmark-dev
    libpaper-dev libcups2-dev cups printer-driver-cups-pdf
    xvfb xauth xdotool imagemagick poppler-utils python3 libx11-dev libxtst-dev openbox x11-utils
    x11vnc novnc websockify chromium
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ] || [ "${TALVEN_FORCE_APT:-0}" = 1 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
fi
