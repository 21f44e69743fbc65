#!/usr/bin/env bash
# Lays out the sample node under the build tree and starts a local call in it on this terminal.
# Usage: scripts/demo.sh BUILD_DIR [--layout-only]
# With --layout-only it lays out the node, prints its directory and starts nothing; otherwise,
# after the call, it tells how to run the night run on what was flagged.
# The node is BUILD_DIR/demo-node, or the directory named by DEMO_NODE when that is set.
#
# The node's tape volumes are real archives made from the manifests in demo/volumes/, listed in
# its tape.cfg; its catalogues DIR1 to DIR3 are made from them with `TAPE catalog`, and its
# dusktrov.cfg lets `dusktrove`, run in the node, restore flagged files to RESTORED/.
set -euo pipefail

started_in=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/release}
case $build in
  /*) ;;
  *) build="$root/$build" ;;
esac
door="$build/reeltrove"
tape="$build/TAPE"
node=${DEMO_NODE:-$build/demo-node}

# The volumes of the node: number, archive under volumes/, and how it is made from the manifest.
volumes=(
  "1 vol1.tar    tar"
  "2 vol2.tar.gz tar.gz"
  "3 vol3.zip    zip"
)

for program in "$door" "$tape"; do
  if [ ! -x "$program" ]; then
    echo "demo: $program is not built (run: make demo)" >&2
    exit 1
  fi
done
for tool in tar bsdtar gzip; do
  if ! command -v "$tool" >/dev/null; then
    echo "demo: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

# Makes the member files of a manifest under a directory, with their dates, and lists their
# paths (in the manifest's order) in the file named.
make_members() {  # manifest, directory, list
  local manifest=$1 directory=$2 list=$3 path date content
  : >"$list"
  while read -r path date content; do
    case $path in '' | '#'*) continue ;; esac
    mkdir -p "$directory/$(dirname "$path")"
    if [[ $content =~ ^[0-9]+$ ]]; then
      head -c "$content" <(yes "$(basename "$path"), a sample member of a ReelTrove demo volume.") >"$directory/$path"
    else
      printf '%s\r\n' "$content" >"$directory/$path"
    fi
    # Noon, so that the date is the same day in any time zone.
    touch -d "$date 12:00" "$directory/$path"
    echo "$path" >>"$list"
  done <"$manifest"
}

# Makes one volume afresh from its manifest and puts it in place whole.
make_volume() {  # manifest, archive, format
  local manifest=$1 archive=$2 format=$3
  local work
  work=$(mktemp -d "$node/volumes/.making.XXXXXX")
  make_members "$manifest" "$work/members" "$work/list"
  local tar_options=(--no-recursion --owner=0 --group=0 --numeric-owner -C "$work/members" -T "$work/list")
  case $format in
    tar) tar -cf "$work/volume" "${tar_options[@]}" ;;
    tar.gz) tar -cf - "${tar_options[@]}" | gzip -n -9 >"$work/volume" ;;
    zip) bsdtar --format zip -cf "$work/volume" -C "$work/members" -T "$work/list" ;;
  esac
  mv -f "$work/volume" "$archive"
  rm -rf "$work"
}

# What earlier calls and night runs left in the node (flagfile, RESTORED/, the logs) stays; what
# an interrupted layout left half made goes.
mkdir -p "$node/volumes" "$node/RESTORED"
node=$(cd "$node" && pwd)
rm -rf "$node"/volumes/.making.*
cp "$root/demo/volume.ans" "$root/demo/volume.asc" "$node/"
# Line 2 of the configuration is the drop-file directory: the node itself.
awk -v dir="$node" 'NR == 2 { print dir "\r"; next } { print }' "$root/demo/reeltrove.cfg" >"$node/reeltrove.cfg"
# The night run finds the members under FILES\ on every volume and restores them to RESTORED\,
# each request from its own volume.
printf 'C:\\FILES\\\r\nRESTORED\\\r\nYES\r\n' >"$node/dusktrov.cfg"

{
  echo "# The demo node's tape volumes, made by scripts/demo.sh from demo/volumes/."
  for volume in "${volumes[@]}"; do
    read -r number archive _ <<<"$volume"
    echo "$number volumes/$archive"
  done
} >"$node/tape.cfg"

for volume in "${volumes[@]}"; do
  read -r number archive format <<<"$volume"
  make_volume "$root/demo/volumes/vol$number.txt" "$node/volumes/$archive" "$format"
  (cd "$node" && "$tape" catalog "/V=$number" >"DIR$number.new" && mv -f "DIR$number.new" "DIR$number")
done

if [ "${2:-}" = --layout-only ]; then
  echo "$node"
  exit 0
fi

cd "$node"
status=0
"$door" "$node/reeltrove.cfg" LOCAL || status=$?
# After the call, the sysop learns how tonight's run would carry out what was flagged.
if [ -e flagfile ]; then
  node_from_here=$(realpath --relative-to="$started_in" "$node")
  build_from_node=$(realpath --relative-to="$node" "$build")
  echo "demo: files are flagged; the night run restores them to RESTORED/ in the node:"
  printf '  (cd %q && COMSPEC=/bin/sh PATH=$PWD/%q:$PATH dusktrove)\n' "$node_from_here" "$build_from_node"
fi
exit "$status"
