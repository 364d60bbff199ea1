#!/usr/bin/env bash
# Sets up this machine and runs Vexaro on a ready demo: packages, build, a
# private Firebird server with demo company databases, a connection profile
# and the settings file. The server stops when the program ends. Safe to run
# twice. VEXARO_DEMO_NO_LAUNCH=1 prepares everything and stops before launching.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Absolute: the tests and the server run from other folders.
build=$(realpath -m "${VEXARO_BUILD_DIR:-$repo/build}")
root=$build/fbroot-demo
password=${VEXARO_FB_PASSWORD:-masterkey}

"$repo/scripts/setup-deps.sh"
cmake -S "$repo" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" --target vexaro

port=$("$repo/scripts/fbserver.sh" start "$root")
trap '"$repo/scripts/fbserver.sh" stop "$root"' EXIT
"$repo/scripts/make-databases.sh" "$root" --orders "${VEXARO_DEMO_ORDERS:-300}"

# The connection profile, in the registry export format the program reads off Windows.
registry=$root/registro.reg
cat > "$registry" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Demostración]
"Tipo de acceso"=dword:00000000
"Protocolo"=dword:00000000
"Directorio de datos"="$root/data/"
"Nombre del servidor"="127.0.0.1"
"Puerto"="$port"
REG
# ConfigDorva.ini lives beside the program: the user name and the profile to preselect.
printf '[CONEXION]\nUSUARIO=SYSDBA\nCONEXION=0\n' > "$build/app/ConfigDorva.ini"

cat <<INFO

Demostración lista.
  Perfil de conexión: "Demostración" (127.0.0.1, puerto $port), archivo $registry
  Usuario SYSDBA, contraseña: $password   (ve todas las empresas; elija TALLER_DEMO)
  Otro usuario: ASESOR, contraseña: asesor
  Reportes (menú "Centro de Reportes"): $build/app/Reportes
    formas Recepcion.fr3 y Asignacion.fr3, órdenes abiertas por estatus y órdenes cerradas por periodo
INFO

[ "${VEXARO_DEMO_NO_LAUNCH:-}" = 1 ] && exit 0
export VEXARO_REGISTRY_FILE=$registry
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "  Sin pantalla gráfica: el programa corre en una pantalla virtual (xvfb)."
    xvfb-run -a -s "-screen 0 1366x768x24" "$build/app/vexaro"
else
    "$build/app/vexaro"
fi
