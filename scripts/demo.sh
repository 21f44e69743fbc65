#!/usr/bin/env bash
# Lays out the sample node under the build tree and starts a local call in it on this terminal.
# Usage: scripts/demo.sh BUILD_DIR [--layout-only]
# With --layout-only it lays out the node, prints its directory and starts nothing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/release}
case $build in
  /*) ;;
  *) build="$root/$build" ;;
esac
door="$build/reeltrove"
node="$build/demo-node"

if [ ! -x "$door" ]; then
  echo "demo: $door is not built (run: make demo)" >&2
  exit 1
fi

# The node gets every file of demo/ afresh; what earlier calls left there (flagfile) stays.
mkdir -p "$node"
cp -R "$root/demo/." "$node/"
# Line 2 of the configuration is the drop-file directory: the node itself.
awk -v dir="$node" 'NR == 2 { print dir "\r"; next } { print }' "$root/demo/reeltrove.cfg" >"$node/reeltrove.cfg"

if [ "${2:-}" = --layout-only ]; then
  echo "$node"
  exit 0
fi

cd "$node"
exec "$door" "$node/reeltrove.cfg" LOCAL
