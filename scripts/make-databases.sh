#!/usr/bin/env bash
# Builds the stand-in Kordalis databases for tests and the demo on the private
# server already running in ROOT (scripts/fbserver.sh start ROOT):
#
#   make-databases.sh ROOT [--orders N]
#
#   ROOT/data/System/CONFIG.FDB          configuration database (users, companies)
#   ROOT/data/TALLER_DEMO.fdb            company with N generated orders (default 200)
#   ROOT/data/TALLER_NORTE.fdb           company without orders
#   ROOT/templates/config.fdb            copies for test fixtures, which copy
#   ROOT/templates/company.fdb           them again per test (company: no orders)
#
# Firebird users (plugin Srp), each granted the role USUARIO_KORDALIS in every
# database; SYSDBA's password is $VEXARO_FB_PASSWORD (default masterkey):
#   ASESOR   / asesor     ACCESO_EMPRESAS 'T': every company
#   CAJERO   / cajero     only TALLER_NORTE, through EMPRESAS_USUARIOS
#   INVITADO / invitado   not in USUARIOS, so no company at all
#
# Existing files are replaced, so running it twice gives the same result.
set -euo pipefail

usage() { echo "usage: make-databases.sh ROOT [--orders N]" >&2; exit 2; }
die() { echo "make-databases: $*" >&2; exit 1; }

[ $# -ge 1 ] || usage
root=$1; shift
orders=200
while [ $# -gt 0 ]; do
    case "$1" in
    --orders) [ $# -ge 2 ] || usage; orders=$2; shift 2 ;;
    --orders=*) orders=${1#--orders=}; shift ;;
    *) usage ;;
    esac
done
[[ "$orders" =~ ^[0-9]+$ ]] || die "--orders needs a whole number, got '$orders'"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dbsql=$(cd "$here/../db" && pwd)
[ -d "$root" ] || die "$root does not exist; start the server first: scripts/fbserver.sh start $root"
root=$(cd "$root" && pwd)
[ -f "$root/port" ] || die "no server in $root; start it first: scripts/fbserver.sh start $root"
port=$(cat "$root/port")
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null ||
    die "the server of $root does not answer on port $port; start it: scripts/fbserver.sh start $root"
command -v isql-fb >/dev/null && command -v gfix >/dev/null ||
    die "isql-fb or gfix not found (package firebird3.0-utils)"

server="127.0.0.1/$port"
demo_company=TALLER_DEMO
other_company=TALLER_NORTE

# -b stops at the first failing statement and makes isql exit non-zero.
export ISC_USER=SYSDBA
export ISC_PASSWORD=${VEXARO_FB_PASSWORD:-masterkey}
run_isql() { isql-fb -q -b -ch UTF8 "$@"; }

work=$(mktemp -d "$root/make-databases.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$root/data/System" "$root/templates"

started=$(date +%s.%N)

# An empty database with asynchronous writes: building with a flush after
# every DDL commit would take ten times as long, and tests gain from it too.
create_db() {
    printf "CREATE DATABASE '%s' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;\n" "$server:$1" > "$work/create.sql"
    run_isql -i "$work/create.sql" || die "creating $1 failed"
    gfix -write async "$server:$1" || die "gfix on $1 failed"
}

cat > "$work/config.sql" <<SQL
SET SQL DIALECT 3;
INPUT '$dbsql/host_config.sql';

INSERT INTO EMPRESAS (EMPRESA_ID, NOMBRE_CORTO, NOMBRE) VALUES (1, '$demo_company', 'Taller Peñascos, S.A. de C.V. (demostración)');
INSERT INTO EMPRESAS (EMPRESA_ID, NOMBRE_CORTO, NOMBRE) VALUES (2, '$other_company', 'Servicio Automotriz del Norte');
INSERT INTO USUARIOS (USUARIO_ID, NOMBRE, NOMBRE_COMPLETO, ACCESO_EMPRESAS) VALUES (1, 'SYSDBA', 'Administrador', 'T');
INSERT INTO USUARIOS (USUARIO_ID, NOMBRE, NOMBRE_COMPLETO, ACCESO_EMPRESAS) VALUES (2, 'ASESOR', 'Asesor de servicio', 'T');
INSERT INTO USUARIOS (USUARIO_ID, NOMBRE, NOMBRE_COMPLETO, ACCESO_EMPRESAS) VALUES (3, 'CAJERO', 'Cajero de mostrador', 'N');
INSERT INTO EMPRESAS_USUARIOS (EMPRESA_ID, USUARIO_ID) VALUES (2, 3);
COMMIT;

CREATE OR ALTER USER ASESOR PASSWORD 'asesor' FIRSTNAME 'Asesor' USING PLUGIN Srp;
CREATE OR ALTER USER CAJERO PASSWORD 'cajero' FIRSTNAME 'Cajero' USING PLUGIN Srp;
CREATE OR ALTER USER INVITADO PASSWORD 'invitado' FIRSTNAME 'Invitado' USING PLUGIN Srp;
COMMIT;
GRANT USUARIO_KORDALIS TO ASESOR;
GRANT USUARIO_KORDALIS TO CAJERO;
GRANT USUARIO_KORDALIS TO INVITADO;
COMMIT;
SQL

cat > "$work/company.sql" <<SQL
SET SQL DIALECT 3;
INPUT '$dbsql/host_company.sql';
INPUT '$dbsql/module_tables.sql';
INPUT '$dbsql/host_actions.sql';
INPUT '$dbsql/base_data.sql';
INPUT '$dbsql/demo_data.sql';
GRANT USUARIO_KORDALIS TO ASESOR;
GRANT USUARIO_KORDALIS TO CAJERO;
GRANT USUARIO_KORDALIS TO INVITADO;
COMMIT;
SQL

# Everything is built in the work folder and moved into place at the end, so
# a failed run leaves no half-built database where fixtures would take it.
create_db "$work/config.fdb"
run_isql -i "$work/config.sql" "$server:$work/config.fdb" ||
    die "building the configuration database failed"
create_db "$work/company.fdb"
run_isql -i "$work/company.sql" "$server:$work/company.fdb" ||
    die "building the company database failed"

# Both are detached now, so the server has closed their files.
cp "$work/company.fdb" "$work/demo.fdb"
if [ "$orders" -gt 0 ]; then
    printf 'EXECUTE PROCEDURE SIM_GENERA_ORDENES(%d);\nCOMMIT;\n' "$orders" > "$work/orders.sql"
    run_isql -i "$work/orders.sql" "$server:$work/demo.fdb" >/dev/null ||
        die "generating $orders orders failed"
fi
cp "$work/company.fdb" "$work/other.fdb"
cp "$work/config.fdb" "$work/config-data.fdb"
mv -f "$work/config.fdb" "$root/templates/config.fdb"
mv -f "$work/company.fdb" "$root/templates/company.fdb"
mv -f "$work/config-data.fdb" "$root/data/System/CONFIG.FDB"
mv -f "$work/other.fdb" "$root/data/$other_company.fdb"
mv -f "$work/demo.fdb" "$root/data/$demo_company.fdb"

elapsed=$(echo "$(date +%s.%N) - $started" | bc 2>/dev/null || echo "?")
cat <<INFO
Bases de datos listas en $root (${elapsed}s):
  $root/data/System/CONFIG.FDB
  $root/data/$demo_company.fdb   ($orders órdenes de demostración)
  $root/data/$other_company.fdb
  $root/templates/config.fdb, $root/templates/company.fdb
Servidor: $server   SYSDBA / \$VEXARO_FB_PASSWORD
Usuarios (rol USUARIO_KORDALIS):
  ASESOR / asesor      todas las empresas
  CAJERO / cajero      solo $other_company
  INVITADO / invitado  sin empresas
INFO
