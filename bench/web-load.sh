#!/usr/bin/env bash
# Load on quandor-web next to nginx serving the same entry page as a file (the floor), with wrk
# on loopback, on 100 000 entries in 200 categories:
#   - one entry page at 64 and 256 connections, and pages spread over the catalog;
#   - entry pages while 64 clients search, and a mix of 90 % pages and 10 % searches (two wrk
#     runs side by side, the connections split 58 : 6), p99 of each;
#   - entry pages while 2 000 half-open connections from another address try to hold the places;
#   - the server's memory while 200 clients ask for a page of 10 MB and read nothing;
#   - on a server catalog (a PostgreSQL server of the script's own, when its programs are there):
#     entry pages while another database takes 10 INSERTs a second, with the catalog's change
#     counter and without it, and the first view of an entry in a category of 50 000.
#
#   bench/web-load.sh [BUILD_DIR]      (default build-release; needs quandor-web, quandor-bench)
# QH_WRK_SECONDS sets each run's length (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
web=$build/bin/quandor-web
bench=$build/bin/quandor-bench
import=$build/bin/quandor-import
duration=${QH_WRK_SECONDS:-10}
for tool in wrk nginx curl sqlite3 python3 "$web" "$bench" "$import"; do
    command -v "$tool" >/dev/null || { echo "fehlt: $tool (scripts/deps.sh, cmake --build --preset release)"; exit 1; }
done
ulimit -n 8192

work=$(mktemp -d)
chmod 755 "$work" # nginx's workers and the database server read below it
pids=()
cleanup() {
    for pid in ${pids[@]+"${pids[@]}"}; do kill "$pid" 2>/dev/null || true; done
    [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
    if [ -d "$work/pg" ]; then as_pg "$pgbin/pg_ctl" -D "$work/pg" -m immediate stop >/dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
rss() { awk '/RssAnon/ {print $2}' "/proc/$1/status"; } # the process's own memory, in kB

# Starts quandor-web with the given options; sets web_pid and base.
start_web() {
    local port log
    port=$(free_port)
    log=$work/web-$port.log
    "$web" "$@" --listen "127.0.0.1:$port" >"$log" 2>&1 &
    web_pid=$!
    pids+=("$web_pid")
    for _ in $(seq 300); do grep -q "http://" "$log" && break; sleep 0.1; done
    grep -q "http://" "$log" || { cat "$log"; exit 1; }
    base="http://127.0.0.1:$port"
}

# The file of a run's output, by its name.
out() { printf '%s/%s' "$work" "$(printf '%s' "$1" | tr -c 'A-Za-z0-9' '_')"; }
# One wrk run: name url connections [script] -> a line with requests/s, p50 and p99.
run() {
    local name=$1 url=$2 connections=$3 extra=()
    [ $# -gt 3 ] && extra=(-s "$4")
    wrk -t4 -c"$connections" -d"${duration}s" --latency "${extra[@]}" "$url" >"$(out "$name").txt"
    report "$name"
}
report() {
    local file rps p50 p99 bad
    file=$(out "$1")
    rps=$(awk '/Requests\/sec/ {print $2}' "$file.txt")
    p50=$(awk '$1 == "50%" {print $2}' "$file.txt")
    p99=$(awk '$1 == "99%" {print $2}' "$file.txt")
    bad=$(awk '/Non-2xx/ {print $NF}' "$file.txt")
    printf '%-40s %10s req/s   p50 %8s   p99 %8s%s\n' "$1" "$rps" "$p50" "$p99" \
        "${bad:+   (nicht 2xx: $bad)}"
    echo "$rps" >"$file.rps"
}
ratio() { awk -v w="$(cat "$(out "$1").rps")" -v n="$(cat "$(out "$2").rps")" 'BEGIN {printf "%.2f", w / n}'; }

echo "== Maschine: $(nproc) Kerne, Last $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%Y-%m-%d)"
# The catalog of the benchmarks: making it is the first use of quandor-bench.
"$bench" --benchmark_filter='BM_Search/200$' --benchmark_min_time=0.01 >/dev/null 2>&1 || true
catalog=$(ls -d "${TMPDIR:-/tmp}"/quandor-bench-v1-200x500)
folder=$work/katalog
mkdir -p "$folder"
cp "$catalog/Data.mdb" "$folder/Data.mdb"
# One entry of 2 000 000 "&", ten megabytes as a page, for the clients that read nothing.
sqlite3 "$folder/Data.mdb" "INSERT INTO \"_Kategorie000\" (\"Function\", \"Beschreibung\")
    VALUES ('Riesig', replace(hex(zeroblob(1000000)), '00', '&&'))"

start_web --ordner="$folder"
file_pid=$web_pid
file_base=$base
head -1 "$work"/web-*.log
entry="/Kategorie100.Funktion100_0250"

# The floor: nginx with the very same page as a file, all its workers.
mkdir -p "$work/www"
curl -sf "$base$entry" >"$work/www/page.html"
chmod -R a+rX "$work/www"
nginx_port=$(free_port)
cat >"$work/nginx.conf" <<NGINX
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
    access_log off;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/www;
        location / { default_type "text/html; charset=utf-8"; try_files /page.html =404; }
    }
}
NGINX
nginx -c "$work/nginx.conf" -p "$work"

# Entries spread over the catalog, and searches that match a hundred entries, every entry and
# few.
for t in 0 37 100 150 199; do
    sqlite3 "$folder/Data.mdb" "SELECT \"Function\" FROM \"_Kategorie$(printf %03d $t)\"" |
        sed "s|^|/Kategorie$(printf %03d $t).|"
done >"$work/paths.txt"
cat >"$work/paths.lua" <<LUA
local paths = {}
for line in io.lines("$work/paths.txt") do paths[#paths + 1] = line end
local i = 0
request = function()
    i = i % #paths + 1
    return wrk.format("GET", paths[i])
end
LUA
cat >"$work/search.lua" <<'LUA'
local texts = {"funktion1_04", "funktion", "beschreibung", "kategorie042", "zz_nirgends"}
local i = 0
request = function()
    i = i % #texts + 1
    return wrk.format("GET", "/suche?text=" .. texts[i] ..
                      "&funktionen=1&beschreibung=1&deklarationen=1&beispiele=1")
end
LUA

echo "== Eine Eintragsseite, wrk -t4, ${duration}s je Lauf, Loopback"
for c in 64 256; do
    run "nginx, Datei, $c Verbindungen" "http://127.0.0.1:$nginx_port$entry" "$c"
    run "quandor-web, $c Verbindungen" "$base$entry" "$c"
    echo "quandor-web / nginx bei $c Verbindungen: $(ratio "quandor-web, $c Verbindungen" "nginx, Datei, $c Verbindungen")"
done
# The first pass makes every page (the entry of ten megabytes among them) in each worker; the
# second sends them as kept, as a server that has run a while does.
run "quandor-web, Einträge verteilt, 1. Durchgang" "$base/" 64 "$work/paths.lua"
run "quandor-web, Einträge verteilt, 64" "$base/" 64 "$work/paths.lua"

# Searches and pages side by side, each its own wrk run: name, connections searching, reading.
beside_searches() {
    wrk -t2 -c"$2" -d"$((duration + 2))s" --latency -s "$work/search.lua" "$base/" \
        >"$(out "$1, Suchen").txt" &
    local searching=$!
    sleep 1
    run "$1, Seiten" "$base/" "$3" "$work/paths.lua"
    wait "$searching"
    report "$1, Suchen"
}
echo "== Eintragsseiten, während 64 Clients suchen"
beside_searches "64 suchen" 64 64
echo "== Mischung: 90 % Seiten, 10 % Suchen (58 : 6 Verbindungen nebeneinander)"
beside_searches "Mischung" 6 58

echo "== 2 000 halb offene Verbindungen von 127.0.0.2, daneben Leser von 127.0.0.1"
cat >"$work/halboffen.py" <<'PY'
import socket, sys, time
port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
held, opened = [], 0
end = time.time() + seconds
while time.time() < end:
    # A request never finished; whatever the server closes is opened again at once.
    while len(held) < count and time.time() < end:
        s = socket.socket()
        s.bind(("127.0.0.2", 0))
        try:
            s.connect(("127.0.0.1", port))
            s.send(b"GET / HTTP/1.1\r\nHost: x\r\n")
            s.setblocking(False)
            held.append(s)
            opened += 1
        except OSError:
            s.close()
    alive = []
    for s in held:
        try:
            if s.recv(1) == b"":
                s.close()
                continue
        except BlockingIOError:
            pass
        except OSError:
            s.close()
            continue
        alive.append(s)
    held = alive
    time.sleep(0.05)
print(opened)
PY
python3 "$work/halboffen.py" "${base##*:}" 2000 "$((duration + 4))" >"$work/halboffen.out" &
flood=$!
sleep 2
run "Eintragsseiten neben 2000 halb offenen" "$base/" 64 "$work/paths.lua"
wait "$flood"
echo "Verbindungsversuche der halb offenen: $(cat "$work/halboffen.out")"

echo "== Speicher, während 200 Clients eine Seite von 10 MB verlangen und nichts lesen"
cat >"$work/liestnicht.py" <<'PY'
import socket, sys, time
port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
held = []
for _ in range(count):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(("127.0.0.1", port))
    s.send(b"GET /Kategorie000.Riesig HTTP/1.1\r\nHost: x\r\n\r\n")
    held.append(s)
time.sleep(seconds)
PY
rss_before=$(rss "$file_pid")
python3 "$work/liestnicht.py" "${base##*:}" 200 8 &
readers=$!
most=0
for _ in $(seq 16); do
    sleep 0.5
    now=$(rss "$file_pid")
    [ "$now" -gt "$most" ] && most=$now
done
echo "Speicher von quandor-web (RssAnon): vorher $((rss_before / 1024)) MB, höchstens $((most / 1024)) MB (Ziel < 500 MB)"
wait "$readers" || true
start=$(date +%s%N)
curl -sf -o /dev/null "$base$entry"
echo "Eine Eintragsseite danach: $(( ($(date +%s%N) - start) / 1000000 )) ms"

# The server catalog, on a PostgreSQL server of the script's own.
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
    echo "== Server-Katalog übersprungen: kein PostgreSQL"
    exit 0
fi
echo "== Server-Katalog (PostgreSQL auf einem Unix-Socket)"
mkdir -p "$work/pg" "$work/pgsock"
[ "$(id -u)" -eq 0 ] && chown postgres "$work/pg" "$work/pgsock"
as_pg "$pgbin/initdb" -D "$work/pg" -A trust -U postgres >/dev/null
as_pg "$pgbin/pg_ctl" -D "$work/pg" -l "$work/pg/log" -o "-k $work/pgsock -c listen_addresses=''" -w start >/dev/null
export PGOPTIONS=--client-min-messages=warning
psql=(psql -X -q -h "$work/pgsock" -U postgres)
"${psql[@]}" -d postgres -c "CREATE DATABASE katalog" -c "CREATE DATABASE andere"
"${psql[@]}" -d andere -c "CREATE TABLE t (x integer)"
"$import" "$catalog/Data.mdb" "host=$work/pgsock dbname=katalog user=postgres" >/dev/null
# The same catalog without its counter, as a catalog set up before it.
"${psql[@]}" -d postgres -c "CREATE DATABASE katalog_alt TEMPLATE katalog"
"${psql[@]}" -d katalog_alt -c "DROP EVENT TRIGGER quandor_stand" -c "DROP SCHEMA quandor_stand CASCADE"
# A category of 50 000 entries, made after the import: the schema's watch gives it its index.
"${psql[@]}" -d katalog -c "CREATE TABLE \"_Gross\" (\"ID\" bigint PRIMARY KEY, \"Function\" text, \"Beschreibung\" text)" \
    -c "INSERT INTO \"_Gross\" SELECT g, 'Funktion_' || g, 'Beschreibung ' || g FROM generate_series(1, 50000) g" \
    -c "ANALYZE \"_Gross\""

writes() { # 10 INSERTs a second into the other database, until killed
    while true; do "${psql[@]}" -d andere -c "INSERT INTO t VALUES (1)"; sleep 0.1; done
}
for db in katalog katalog_alt; do
    start_web --katalog="host=$work/pgsock dbname=$db user=postgres"
    run "$db: Eintragsseite, 64" "$base$entry" 64
    writes &
    writer=$!
    pids+=("$writer")
    sleep 1
    run "$db: daneben 10 INSERTs/s anderswo" "$base$entry" 64
    kill "$writer"
    wait "$writer" 2>/dev/null || true
    if [ "$db" = katalog ]; then
        # The first view of entries of the category of 50 000 (each another: none is kept yet).
        for i in $(seq 10); do
            curl -s -o /dev/null -w '%{time_total}\n' "$base/Gross.Funktion_$((i * 4999))"
        done | sort -n | awk '{t[NR] = $1} END {printf "Erste Ansicht eines Eintrags in 50 000: Median %.1f ms\n", t[int((NR + 1) / 2)] * 1000}'
    fi
    kill "$web_pid"
    wait "$web_pid" 2>/dev/null || true
done
