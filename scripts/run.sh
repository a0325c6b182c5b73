#!/usr/bin/env bash
# Sets up the machine, builds Vastelo and starts it. Without a display the app runs headless
# and saves a screenshot of every screen it shows. Extra arguments go to the app.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="${VASTELO_BUILD_DIR:-$root/build}"
docs="${VASTELO_DOCUMENTS:-$root/user-data}"
server_pid=""
if [ -x "$build/server/vastelo-server" ]; then
  mkdir -p "$root/server-data"
  "$build/server/vastelo-server" --listen 127.0.0.1 --port 8760 --data "$root/server-data" \
    >"$root/server-data/server.log" 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true' EXIT
  echo "run: content server on http://127.0.0.1:8760/ (log: server-data/server.log)"
fi
app=("$build/app/vastelo" --documents "$docs" --content-server http://127.0.0.1:8760/)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  shots="$root/screenshots"
  echo "run: no display found; running headless for 10 seconds."
  echo "run: screenshots of what the app shows go to $shots"
  "${app[@]}" --offscreen --screenshots "$shots" --quit-after 10000 \
    --screenshot "$shots/last.png" "$@"
  ls "$shots"
else
  "${app[@]}" "$@"
fi
