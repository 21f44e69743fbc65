#!/usr/bin/env bash
# The demo node as scripts/demo.sh lays it out: real volumes made from demo/volumes/, catalogues
# DIR1 to DIR3 from TAPE in DOS text holding the manifests' names, a layout that can be repeated
# without losing the flagfile, and a night run in the node that restores flagged files byte for
# byte from a tar, a gzip-compressed tar and a zip volume.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node="$work/node"

fail() {
  echo "demo_node: $*" >&2
  exit 1
}

lay_out() {
  local printed
  printed=$(DEMO_NODE="$node" "$root/scripts/demo.sh" "$build" --layout-only)
  [ "$printed" = "$node" ] || fail "the layout printed $printed, not the node $node"
}

lay_out
for number in 1 2 3; do
  catalogue="$node/DIR$number"
  [ -s "$catalogue" ] || fail "DIR$number is missing or empty"
  if grep -qv $'\r$' "$catalogue"; then fail "DIR$number has a line not ended with CR LF"; fi
  expected=$(grep -v '^#' "$root/demo/volumes/vol$number.txt" | awk '{ n = split($1, part, "/"); print part[n] }')
  listed=$(cut -c1-12 "$catalogue" | sed 's/ *$//')
  [ "$listed" = "$expected" ] || fail "DIR$number lists other names than its volume's manifest:"$'\n'"$listed"
done
[ "$(wc -l <"$node/DIR2")" -gt 48 ] || fail "DIR2 is too short to page twice"
grep -q '^FOO\.ZIP  *183422  01-02-1993'$'\r$' "$node/DIR3" || fail "DIR3 does not list FOO.ZIP with its size and date"
[ "$(sed -n 2p "$node/reeltrove.cfg")" = "$node"$'\r' ] || fail "reeltrove.cfg does not name the node as the drop-file directory"

record() {  # volume, 12-column name, caller
  printf '%s\r\n%-12s\r\n%s\r\n************************\r\n' "$1" "$2" "$3"
}
{ record 3 FOO.ZIP "Sam Sysop"; record 2 KEEN1.ZIP "Ann Lee"; record 1 README.TXT "Joe Caller"; } >"$node/flagfile"
cp "$node/flagfile" "$work/flagfile"

# A second layout keeps the callers' requests and makes the same catalogues.
cp "$node/DIR3" "$work/DIR3.first"
lay_out
cmp -s "$node/flagfile" "$work/flagfile" || fail "a second layout changed the flagfile"
cmp -s "$node/DIR3" "$work/DIR3.first" || fail "a second layout made another DIR3"

(cd "$node" && COMSPEC=/bin/sh PATH="$build:$PATH" "$build/dusktrove" </dev/null >"$work/screen.out" 2>&1) ||
  fail "dusktrove failed: $(cat "$work/screen.out")"
bsdtar -xOf "$node/volumes/vol3.zip" FILES/FOO.ZIP | cmp - "$node/RESTORED/FOO.ZIP" || fail "FOO.ZIP was not restored whole"
tar -xzOf "$node/volumes/vol2.tar.gz" FILES/KEEN1.ZIP | cmp - "$node/RESTORED/KEEN1.ZIP" || fail "KEEN1.ZIP was not restored whole"
tar -xOf "$node/volumes/vol1.tar" FILES/README.TXT | cmp - "$node/RESTORED/README.TXT" || fail "README.TXT was not restored whole"
[ ! -e "$node/flagfile" ] || fail "the night run left the flagfile"
echo "demo_node: catalogues from the volumes, flagfile kept across layouts, three files restored"
