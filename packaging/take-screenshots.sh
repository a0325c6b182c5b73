#!/usr/bin/env bash
# Takes the screenshots named in the AppStream metadata from the app's own tour, on a
# scratch data folder, and stores them under the names the metadata gives.
#   packaging/take-screenshots.sh APP OUT_DIR
set -euo pipefail
app=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"
if ! QT_QPA_PLATFORM=offscreen "$app" --help 2>/dev/null | grep -q -- '--tour'; then
  echo "take-screenshots: this build has no tour; the package carries no screenshots"
  exit 0
fi
QT_QPA_PLATFORM=offscreen "$app" --offscreen --tour "$work/tour" >"$work/log" 2>&1 || {
  cat "$work/log"; exit 1; }
# Tour step -> published name. Steps are numbered files; light mode first, then dark.
pick() {
  local pattern=$1 name=$2 found
  found=$(ls "$work/tour" | grep -E "$pattern" | head -n 1 || true)
  if [ -z "$found" ]; then echo "take-screenshots: the tour saved no $pattern"; exit 1; fi
  cp "$work/tour/$found" "$out/$name"
}
pick 'light.*book|book.*light' book-list.png
pick 'light.*chapter|chapter.*light' chapter-list.png
pick 'light.*(question|quiz)|(question|quiz).*light' question.png
pick 'light.*result|result.*light' results.png
pick 'dark.*(question|quiz)|(question|quiz).*dark' question-dark.png
echo "take-screenshots: $(ls "$out" | wc -l) screenshots in $out"
