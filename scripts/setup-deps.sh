#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Quiet and quick when everything is already there.
set -euo pipefail
PKGS=(cmake ninja-build g++ qt6-base-dev libgl-dev firebird3.0-server firebird3.0-utils firebird-dev
      libgtest-dev libbenchmark-dev libcurl4-openssl-dev python3 python3-aiosmtpd openssl xauth xvfb g++-mingw-w64-x86-64-posix
      libxlsxwriter-dev libzint-dev poppler-utils unzip clang-14 libclang-rt-14-dev)
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo
# Debian's firebird package would start a system-wide server; ours runs privately.
if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod +x /usr/sbin/policy-rc.d
    trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
echo "Instalando paquetes: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
