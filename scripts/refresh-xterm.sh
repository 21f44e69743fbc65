#!/usr/bin/env bash
# Fetches the browser build of xterm.js that the web page (web/index.html) loads, from the npm
# registry, and puts it in web/xterm/: lib/xterm.js, css/xterm.css and its LICENSE, as they are in
# the package (nothing else of it, no node_modules). npm checks the package's integrity against
# the registry's. Debian's libjs-xterm cannot be used: it holds a CommonJS stub that a browser
# cannot load.
# Usage: scripts/refresh-xterm.sh [VERSION]   (the version pinned in web/xterm/VERSION by default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
version=${1:-$(cat "$root/web/xterm/VERSION")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "@xterm/xterm@$version" >/dev/null)
tar -xzf "$work/xterm-xterm-$version.tgz" -C "$work"
cp "$work/package/lib/xterm.js" "$work/package/css/xterm.css" "$work/package/LICENSE" "$root/web/xterm/"
echo "$version" >"$root/web/xterm/VERSION"
echo "web/xterm: @xterm/xterm $version"
