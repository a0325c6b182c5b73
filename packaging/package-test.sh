#!/usr/bin/env bash
# Builds the two Debian packages from a finished build folder, checks them with lintian,
# installs them on this machine, runs the installed app headless for its first screen and
# the installed server's /health, then purges both and checks that nothing is left.
# Needs root (or sudo) for dpkg; without either it builds and checks the packages only.
#   packaging/package-test.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out="$build/packages"
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
say() { echo "package-test: $*"; }

# One package test at a time on a machine: they install the same packages.
exec 9>"${TMPDIR:-/tmp}/vastelo-package-test.lock"
flock 9

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then SUDO="sudo"; else SUDO="none"; fi
fi

# Screenshots for the AppStream metadata, from the app itself.
bash "$root/packaging/take-screenshots.sh" "$build/app/vastelo" "$build/packaging/screenshots"

rm -rf "$out"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
app_deb=$(ls "$out"/vastelo_*.deb)
server_deb=$(ls "$out"/vastelo-server_*.deb)
say "built $(basename "$app_deb") and $(basename "$server_deb")"

# lintian: errors fail the test; warnings are printed.
lintian --fail-on error --tag-display-limit 0 "$app_deb" "$server_deb" | tee "$work/lintian.txt"
appstreamcli validate --no-net --pedantic "$build/packaging/app.vastelo.quiz.metainfo.xml" \
  >"$work/appstream.txt" 2>&1 || { cat "$work/appstream.txt"; exit 1; }
desktop-file-validate "$root/packaging/app.vastelo.quiz.desktop"

if [ "$SUDO" = "none" ]; then
  say "not root and no sudo: packages built and checked, install test skipped"
  exit 0
fi
for p in vastelo vastelo-server; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    say "$p is already installed on this machine; install test skipped"
    exit 0
  fi
done

$SUDO dpkg -i "$app_deb" "$server_deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
purge() { $SUDO dpkg --purge vastelo vastelo-server >>"$work/dpkg.log" 2>&1; }
trap 'purge || true; cleanup' EXIT

# The installed app: its first screen, headless, from a data folder of its own.
export QT_QPA_PLATFORM=offscreen
shot="$work/first-screen.png"
/usr/bin/vastelo --offscreen --documents "$work/docs" --quit-after 3000 --screenshot "$shot" \
  >"$work/app.log" 2>&1 || { cat "$work/app.log"; exit 1; }
[ -s "$shot" ] || { say "the installed app saved no screenshot"; exit 1; }
file "$shot" | grep -q 'PNG image data' || { say "the screenshot is not a PNG"; exit 1; }
[ -f "$work/docs/select0" ] || { say "the installed app wrote nothing to its data folder"; exit 1; }
cp "$shot" "$build/packages/installed-first-screen.png"
say "installed app: first screen saved ($(file -b "$shot" | cut -d, -f2 | xargs))"

# The installed server as its packaged user, with the packaged options but a free port.
getent passwd vastelo-server >/dev/null || { say "the package made no vastelo-server user"; exit 1; }
[ -d /var/lib/vastelo-server ] || { say "no /var/lib/vastelo-server"; exit 1; }
# shellcheck disable=SC1091
. /etc/default/vastelo-server
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
opts=$(echo "$VASTELO_SERVER_OPTS" | sed -E "s/--port [0-9]+/--port $port/")
if [ -n "$SUDO" ]; then run_as=(sudo -u vastelo-server); else run_as=(setpriv --reuid=vastelo-server --regid=vastelo-server --init-groups); fi
# shellcheck disable=SC2086
(cd /var/lib/vastelo-server && exec "${run_as[@]}" /usr/bin/vastelo-server $opts) \
  >"$work/server.log" 2>&1 &
server_pid=$!
health=""
for _ in $(seq 1 100); do
  health=$(curl -s --max-time 1 "http://127.0.0.1:$port/health" || true)
  [ -n "$health" ] && break
  sleep 0.1
done
[ "$health" = "OK" ] || { say "installed server's /health said \"$health\""; cat "$work/server.log"; exit 1; }
say "installed server: /health answered \"$health\""
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""

purge || { cat "$work/dpkg.log"; exit 1; }
trap cleanup EXIT
left=""
for p in vastelo vastelo-server; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -qv 'not-installed'; then left="$left $p"; fi
done
for f in /usr/bin/vastelo /usr/bin/vastelo-server /etc/default/vastelo-server \
         /lib/systemd/system/vastelo-server.service /var/lib/vastelo-server \
         /usr/share/applications/app.vastelo.quiz.desktop; do
  [ -e "$f" ] && left="$left $f"
done
[ -z "$left" ] || { say "left after purge:$left"; exit 1; }
say "both packages installed, used and purged cleanly"
