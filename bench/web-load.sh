#!/usr/bin/env bash
# Load on quandor-web next to nginx serving the same entry page as a static file (the floor),
# with wrk on loopback: 100 000 entries in 200 categories, 64 connections. Also the search next
# to the window's search (quandor-bench) and the server's memory under load.
#
#   bench/web-load.sh [BUILD_DIR]      (default build-release; needs quandor-web, quandor-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
web=$build/bin/quandor-web
bench=$build/bin/quandor-bench
duration=${QH_WRK_SECONDS:-10}
for tool in wrk nginx curl sqlite3 "$web" "$bench"; do
    command -v "$tool" >/dev/null || { echo "fehlt: $tool (scripts/deps.sh, cmake --build --preset release)"; exit 1; }
done

work=$(mktemp -d)
web_pid=""
cleanup() {
    [ -n "$web_pid" ] && kill "$web_pid" 2>/dev/null || true
    [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# The window's search over the same generated catalog; making the catalog is its first use.
echo "== Die Suche im Fenster (quandor-bench, 200 x 500)"
"$bench" --benchmark_filter='BM_Search/200$' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null | tee "$work/search.txt" | grep -E 'BM_Search/200_(mean|median)'
catalog=$(ls -d "${TMPDIR:-/tmp}"/quandor-bench-v1-200x500)
window_ms=$(awk '/BM_Search\/200_median/ {print $2}' "$work/search.txt")

port=$(free_port)
"$web" --ordner="$catalog" --listen "127.0.0.1:$port" >"$work/web.log" 2>&1 &
web_pid=$!
for _ in $(seq 100); do grep -q "http://" "$work/web.log" && break; sleep 0.1; done
head -1 "$work/web.log"
base="http://127.0.0.1:$port"
entry="/Kategorie100.Funktion100_0250"

# The floor: nginx with the very same page as a file.
mkdir -p "$work/www"
curl -sf "$base$entry" >"$work/www/page.html"
nginx_port=$(free_port)
cat >"$work/nginx.conf" <<NGINX
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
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

# Paths of entries spread over the catalog, for a run that is not one page only.
for t in 0 37 100 150 199; do
    sqlite3 "$catalog/Data.mdb" "SELECT \"Function\" FROM \"_Kategorie$(printf %03d $t)\"" |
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

run() { # name url [script]
    local extra=()
    [ $# -gt 2 ] && extra=(-s "$3")
    wrk -t4 -c64 -d"${duration}s" --latency "${extra[@]}" "$2" >"$work/$1.txt"
    local rps p99
    rps=$(awk '/Requests\/sec/ {print $2}' "$work/$1.txt")
    p99=$(awk '$1 == "99%" {print $2}' "$work/$1.txt")
    printf '%-28s %12s req/s   p99 %s\n' "$1" "$rps" "$p99"
    echo "$rps" >"$work/$1.rps"
}
rss() { awk '/VmRSS/ {print $2}' "/proc/$web_pid/status"; }

echo "== wrk, 64 Verbindungen, ${duration}s, Loopback"
rss_before=$(rss)
run nginx-static "http://127.0.0.1:$nginx_port$entry"
run web-entry "$base$entry"
run web-entries-spread "$base/" "$work/paths.lua"
rss_after=$(rss)
run web-entry-again "$base$entry"
rss_end=$(rss)

ratio=$(awk -v w="$(cat "$work/web-entry.rps")" -v n="$(cat "$work/nginx-static.rps")" 'BEGIN {printf "%.2f", w / n}')
echo "Eintragsseite / nginx: $ratio (Ziel >= 0.33)"
echo "Speicher quandor-web (RSS): vor der Last ${rss_before} kB, nach ${rss_after} kB, nach einem weiteren Lauf ${rss_end} kB"

echo "== Die Suche im Browser (funktion1_04, alle vier Felder)"
query="/suche?text=funktion1_04&funktionen=1&beschreibung=1&deklarationen=1&beispiele=1"
best=""
for _ in 1 2 3 4 5; do
    t=$(curl -s -o "$work/search.html" -w '%{time_total}' "$base$query")
    best=$(awk -v a="$t" -v b="${best:-999}" 'BEGIN {print (a < b) ? a : b}')
done
grep -o 'ergebniszeile">[^<]*' "$work/search.html" | sed 's/.*">//'
web_ms=$(awk -v t="$best" 'BEGIN {printf "%.1f", t * 1000}')
echo "Suche im Browser: ${web_ms} ms (beste von 5), im Fenster: ${window_ms} ms (Median)"
awk -v w="$web_ms" -v f="$window_ms" 'BEGIN {printf "Verhältnis Browser / Fenster: %.2f (Ziel <= 2)\n", w / f}'
