#!/usr/bin/env bash
# Builds the Debian packages (libprjtalvendll1, libprjtalvendll-dev, talven-regsvr, talven-demo)
# into build-deb/ and checks them with lintian, whose errors fail the command. The source is
# copied to build-deb/source first: the Debian tools write beside and inside the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-package-deps.sh

out=${TALVEN_PACKAGE_DIR:-build-deb}
rm -rf "$out"
mkdir -p "$out/source"
tar --exclude=./build --exclude=./build-asan --exclude="./$out" --exclude=./.git -cf - . |
    tar -xf - -C "$out/source"

(cd "$out/source" && dpkg-buildpackage -us -uc -b -j"${TALVEN_PACKAGE_JOBS:-$(nproc)}")
rm -rf "$out/source"

changes=$(ls "$out"/*.changes)
lintian --fail-on error --info "$changes"
echo "Packages in $out:"
ls -1 "$out"/*.deb
