#!/usr/bin/env bash
# Sets up the machine, builds Vastelo and starts it with a local content server. Without a
# display it runs the tour instead: the app walks its main screens by itself on scratch data
# and saves one screenshot per step into screenshots/. Extra arguments go to the app.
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
  echo "run: no display found; running the tour (the app walks its main screens by itself)."
  rm -rf "$shots"
  mkdir -p "$shots"
  "$build/app/vastelo" --tour "$shots" --content-server http://127.0.0.1:8760/ "$@" |
    sed "s|^$root/|run: saved |"
  echo "run: $(find "$shots" -name '*.png' | wc -l) screenshots in screenshots/, light then dark."
  echo "run: to use the app itself, run this command on a desktop, or under a virtual"
  echo "run: display: xvfb-run -s '-screen 0 1280x1024x24' scripts/run.sh"
else
  "${app[@]}" "$@"
fi
