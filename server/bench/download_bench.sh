#!/usr/bin/env bash
# Quiz downloads from vastelo-server beside nginx serving the same file from disk, both
# measured with wrk on loopback, the server at its default thread settings. Prints requests
# per second of each and, last, their ratio (server / nginx; the goal is at least 1.0). The two
# are measured in turns, ROUNDS times each, the order swapped every round, so that a change in
# the machine's load meets both alike; each round gives the ratio of its two runs, and the
# figure is the median of those.
#
#   server/bench/download_bench.sh [BUILD_DIR]      (default: build)
#
# Environment: DURATION (seconds per run, default 10), ROUNDS (runs of each, default 5),
# CONNECTIONS (default 64), WRK_THREADS (default 4), QUESTIONS (questions in the quiz, default
# 50). Needs wrk, nginx and curl
# (scripts/setup.sh installs them). Not run by ctest.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
server_bin="$build/server/vastelo-server"
duration=${DURATION:-10}
rounds=${ROUNDS:-5}
connections=${CONNECTIONS:-64}
wrk_threads=${WRK_THREADS:-4}
questions=${QUESTIONS:-50}
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

for tool in wrk curl "$nginx_bin" "$server_bin"; do
  command -v "$tool" >/dev/null || { echo "bench: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d -t vastelo-bench-XXXXXX)
server_pid=""
nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A quiz as the app writes it: complete questions of Chinese text.
quiz="$work/quiz.json"
{
  printf '['
  for ((i = 1; i <= questions; i++)); do
    [ "$i" -gt 1 ] && printf ','
    printf '{"N":"1700000000_%d","Q":"第%d題：下列關於食品衛生的敘述，何者正確？請選出最適當的答案。",' "$i" "$i"
    printf '"A":"選項甲的說明文字","B":"選項乙的說明文字","C":"選項丙的說明文字","D":"選項丁的說明文字","R":"B"'
    [ "$i" -eq 1 ] && printf ',"fileName":"效能測試"'
    printf '}'
  done
  printf ']'
} >"$quiz"

# The content server on a free port, with a quiz uploaded the way the app does it.
"$server_bin" --port 0 --data "$work/server-data" \
  --count-limit 0 --upload-limit 0 >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$work/server.log" && break
  sleep 0.05
done
server_port=$(grep -o 'listening on http://127.0.0.1:[0-9]*' "$work/server.log" | grep -o '[0-9]*$')
base="http://127.0.0.1:$server_port/apps/quiz"
code=$(curl -sS -D "$work/headers" "$base/count.php")
token=$(tr -d '\r' <"$work/headers" | sed -n 's/^[Xx]-[Oo]wner-[Tt]oken: //p')
reply=$(curl -sS -H "X-Owner-Token: $token" \
  -F "myfile=@$quiz;filename=$code.json;type=application/json" "$base/uploadQuiz.php")
[ "$reply" != "Error" ] || { echo "bench: upload refused" >&2; cat "$work/server.log" >&2; exit 1; }

# nginx serving the same bytes from disk under the same path.
mkdir -p "$work/www/apps/quiz/uploadedQuiz" "$work/nginx/logs"
curl -sS -o "$work/www/apps/quiz/uploadedQuiz/$code.json" "$base/uploadedQuiz/$code.json"
cmp -s "$quiz" "$work/www/apps/quiz/uploadedQuiz/$code.json" || { echo "bench: download differs" >&2; exit 1; }
chmod -R a+rX "$work"
nginx_port=""
for try in $(seq 200); do
  candidate=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then nginx_port=$candidate; break; fi
done
[ -n "$nginx_port" ] || { echo "bench: no free port for nginx" >&2; exit 1; }
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    default_type application/json;
  }
}
CONF
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
nginx_url="http://127.0.0.1:$nginx_port/apps/quiz/uploadedQuiz/$code.json"
for _ in $(seq 100); do
  curl -fsS -o /dev/null "$nginx_url" 2>/dev/null && break
  sleep 0.05
done
curl -fsS -o "$work/from-nginx" "$nginx_url" && cmp -s "$quiz" "$work/from-nginx" ||
  { echo "bench: nginx does not serve the quiz" >&2; cat "$work/nginx/logs/error.log" >&2; exit 1; }

measure() {
  wrk -t "$wrk_threads" -c "$connections" -d "${duration}s" -H "Cache-Control: no-cache" "$1" |
    tee "$work/wrk.out" >&2
  awk '/^Requests\/sec:/ { print $2 }' "$work/wrk.out"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

size=$(wc -c <"$quiz")
echo "bench: quiz of $questions questions, $size bytes; wrk -t$wrk_threads -c$connections -d${duration}s, $rounds rounds" >&2
io_threads=$(grep -o '[0-9]* I/O threads' "$work/server.log" || echo "unknown I/O threads")
load_start=$(cut -d' ' -f1 /proc/loadavg)
server_runs=()
nginx_runs=()
for ((round = 1; round <= rounds; round++)); do
  for who in $( ((round % 2)) && echo "server nginx" || echo "nginx server"); do
    if [ "$who" = server ]; then
      echo "bench: round $round, vastelo-server" >&2
      server_runs+=("$(measure "$base/uploadedQuiz/$code.json")")
    else
      echo "bench: round $round, nginx" >&2
      nginx_runs+=("$(measure "$nginx_url")")
    fi
  done
done
round_ratios=()
for ((i = 0; i < rounds; i++)); do
  round_ratios+=("$(awk -v s="${server_runs[i]}" -v n="${nginx_runs[i]}" 'BEGIN {
    if (n <= 0) { print "bench: nginx answered nothing" > "/dev/stderr"; exit 1 }
    printf "%.2f", s / n }')")
done
server_rps=$(printf '%s\n' "${server_runs[@]}" | median)
nginx_rps=$(printf '%s\n' "${nginx_runs[@]}" | median)
ratio=$(printf '%s\n' "${round_ratios[@]}" | median)

echo "vastelo-server with $io_threads (its default) on $(nproc) cores; load average $load_start at the start, $(cut -d' ' -f1 /proc/loadavg) at the end"
echo "vastelo-server runs: ${server_runs[*]} requests/s"
echo "nginx runs: ${nginx_runs[*]} requests/s"
echo "ratio of each round: ${round_ratios[*]}"
printf 'vastelo-server %.0f requests/s, nginx %.0f requests/s (medians)\n' "$server_rps" "$nginx_rps"
printf 'ratio %.2f (goal 1.0)\n' "$ratio"
