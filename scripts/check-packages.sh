#!/usr/bin/env bash
# As root on a fresh machine (CI): builds the Debian packages as an ordinary user (lintian errors
# fail it), installs them with dpkg -i, checks the hosts of a user who never registered anything
# (tests/packaging/installed_hosts.sh), removes the packages and checks that no registration of
# the component is left, then purges them.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "check-packages.sh installs packages: run it as root"; exit 1; }

registry=/etc/xdg/talven-com/classes.ini
# It installs, removes and purges the packages and rewrites the machine-wide registry: never on a
# machine that already has either.
if [ -e /etc/xdg/talven-com ] ||
    dpkg-query -W -f='${Status}\n' libprjtalvendll1 talven-regsvr 2>/dev/null | grep -q "ok installed"; then
    echo "check-packages.sh is for a fresh machine: the packages or /etc/xdg/talven-com are here"
    exit 1
fi
# A check that fails leaves the machine as it found it (no packages, no machine-wide registry),
# so that it can run again.
undo_on_failure() {
    local status=$?
    if [ "$status" -ne 0 ]; then
        dpkg -P talven-demo libprjtalvendll-dev libprjtalvendll1 talven-regsvr >/dev/null 2>&1 || true
        rm -rf /etc/xdg/talven-com /tmp/talven-foreign-registry
    fi
}
trap undo_on_failure EXIT
scripts/install-package-deps.sh
# Other programs' entries in the machine-wide registry are kept byte for byte.
foreign='[CLSID\{0BADF00D-0000-0000-0000-000000000001}\InprocServer32]
@=/usr/lib/libother.so

[Other.Class\CLSID]
@={0BADF00D-0000-0000-0000-000000000001}'
mkdir -p /etc/xdg/talven-com
printf '%s\n' "$foreign" >"$registry"
cp "$registry" /tmp/talven-foreign-registry

user=${TALVEN_PACKAGE_USER:-talven-pkg}
if ! id -u "$user" >/dev/null 2>&1; then
    useradd --create-home --shell /bin/bash "$user"
fi
home=$(getent passwd "$user" | cut -d: -f6)
work="$home/prjTalvenDLL-packages"
rm -rf "$work" "$home/installed-hosts" "$home/.config/talven-com"
mkdir -p "$work"
tar --exclude=./build --exclude=./build-asan --exclude=./build-deb --exclude=./.git -cf - . |
    tar -xf - -C "$work"
chown -R "$user:" "$work"
as_user() {
    runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash \
        PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 TALVEN_PACKAGE_JOBS="${TALVEN_PACKAGE_JOBS:-}" "$@"
}

as_user bash -c 'cd "$1" && scripts/build-packages.sh' build "$work"
packages="$work/build-deb"
mapfile -t debs < <(ls "$packages"/*.deb | grep -v -- -dbgsym_)
dpkg -i "${debs[@]}"

grep -q "libprjTalvenDLL.so.1" "$registry" || { echo "FAILED: not registered machine-wide"; exit 1; }
head -c "$(stat -c %s /tmp/talven-foreign-registry)" "$registry" | cmp -s - /tmp/talven-foreign-registry ||
    { echo "FAILED: other programs' entries changed"; exit 1; }
[ "$(stat -c %a "$registry")" = 644 ] || { echo "FAILED: $registry is not readable by all"; exit 1; }
echo "registered machine-wide in $registry"

as_user "$work/tests/packaging/installed_hosts.sh" installed "$packages"

dpkg -r talven-demo libprjtalvendll-dev libprjtalvendll1
cmp -s "$registry" /tmp/talven-foreign-registry ||
    { echo "FAILED: after dpkg -r the registry is not as before:"; cat "$registry"; exit 1; }
echo "dpkg -r: no registration line left, other programs' entries as they were"
as_user "$work/tests/packaging/installed_hosts.sh" removed "$packages"

dpkg -P libprjtalvendll1 talven-regsvr
cmp -s "$registry" /tmp/talven-foreign-registry || { echo "FAILED: purge changed others' lines"; exit 1; }
rm -f "$registry" /tmp/talven-foreign-registry

# Alone in the machine-wide registry, the component leaves neither file nor folder at purge.
dpkg -i "$packages"/talven-regsvr_*.deb "$packages"/libprjtalvendll1_*.deb
dpkg -P libprjtalvendll1 talven-regsvr
[ ! -e /etc/xdg/talven-com ] || { echo "FAILED: purge left /etc/xdg/talven-com"; exit 1; }
echo "Debian packages: built, lintian clean of errors, installed, used, removed and purged; PASSED"
