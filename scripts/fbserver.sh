#!/usr/bin/env bash
# Starts or stops a private Firebird 3 server for tests and the demo: an ordinary
# process on a loopback port, with a root folder of its own, so it never touches
# a system-wide server.
#   fbserver.sh start ROOT [PORT]   prints the port it listens on
#   fbserver.sh stop ROOT
#   fbserver.sh env ROOT            prints shell assignments for clients
set -euo pipefail

FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -d "$FB_LIB" ] || FB_LIB=$(dirname "$(dpkg -L firebird3.0-server-core 2>/dev/null | grep '/plugins$' | head -n1)")
FB_SERVER=/usr/sbin/firebird
SECDB_SRC=/var/lib/firebird/3.0/system/security3.fdb
PASSWORD=${VEXARO_FB_PASSWORD:-masterkey}

cmd=${1:?usage: fbserver.sh start|stop|env ROOT [PORT]}
root=${2:?usage: fbserver.sh start|stop|env ROOT [PORT]}

free_port() {
    python3 - <<'PY' 2>/dev/null || echo 30350
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
}

wait_port() {
    local port=$1
    for _ in $(seq 1 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

stop() {
    if [ -f "$root/server.pid" ]; then
        local pid; pid=$(cat "$root/server.pid")
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null || true
        fi
        rm -f "$root/server.pid"
    fi
}

case "$cmd" in
start)
    mkdir -p "$root"
    root=$(cd "$root" && pwd)
    stop
    port=${3:-$(free_port)}
    ln -sfn "$FB_LIB/plugins" "$root/plugins"
    # A real folder with real files: the engine resolves links and then fails
    # to find its character sets again under the resolved name.
    rm -rf "$root/intl"
    mkdir -p "$root/intl"
    cp "$FB_LIB/intl/libfbintl.so" "$root/intl/libfbintl.so"
    cp -L "$FB_LIB/intl/fbintl.conf" "$root/intl/fbintl.conf"
    ln -sf "$FB_LIB/firebird.msg" "$root/firebird.msg"
    ln -sf "$FB_LIB/plugins.conf" "$root/plugins.conf"
    mkdir -p "$root/lock"
    cat > "$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
IpcName = vexaro_$port
SecurityDatabase = $root/security3.fdb
UdfAccess = None
ServerMode = Super
CONF
    cat > "$root/databases.conf" <<CONF
security.db = $root/security3.fdb
{
    RemoteAccess = false
}
CONF
    if [ ! -f "$root/security3.fdb" ]; then
        cp "$SECDB_SRC" "$root/security3.fdb"
        chmod 600 "$root/security3.fdb"
        echo "ALTER USER SYSDBA PASSWORD '$PASSWORD' USING PLUGIN Srp;" |
            FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" isql-fb -q -user SYSDBA security.db >/dev/null
    fi
    FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root/lock" \
        nohup "$FB_SERVER" >"$root/server.log" 2>&1 &
    echo $! > "$root/server.pid"
    echo "$port" > "$root/port"
    wait_port "$port" || { echo "Firebird did not start; see $root/server.log" >&2; cat "$root/server.log" >&2; exit 1; }
    echo "$port"
    ;;
stop)
    stop
    ;;
env)
    echo "VEXARO_FB_HOST=127.0.0.1"
    echo "VEXARO_FB_PORT=$(cat "$root/port")"
    echo "VEXARO_FB_PASSWORD=$PASSWORD"
    ;;
*)
    echo "usage: fbserver.sh start|stop|env ROOT [PORT]" >&2; exit 2 ;;
esac
