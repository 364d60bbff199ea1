#!/usr/bin/env bash
# Sets up this machine and runs Vexaro on a ready demo: packages, build, a
# private Firebird server with demo company databases, a connection profile.
# The server stops when the program ends. Safe to run twice.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VEXARO_BUILD_DIR:-$repo/build}
root=$build/fbroot-demo

"$repo/scripts/setup-deps.sh"
cmake -S "$repo" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" --target vexaro

port=$("$repo/scripts/fbserver.sh" start "$root")
trap '"$repo/scripts/fbserver.sh" stop "$root"' EXIT
"$repo/scripts/make-databases.sh" "$root" --orders "${VEXARO_DEMO_ORDERS:-300}"

echo
echo "Servidor Firebird de demostración en 127.0.0.1, puerto $port"
echo "Carpeta de datos: $root/data/"
echo "Usuario SYSDBA, contraseña: ${VEXARO_FB_PASSWORD:-masterkey}"
echo
echo "La ventana de inicio de sesión todavía no existe: la demostración termina aquí,"
echo "con las bases de datos preparadas. El servidor se detiene al salir."
