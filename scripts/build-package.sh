#!/usr/bin/env bash
# Builds the Debian package of ReelTrove with Debian's own tools (debhelper, dpkg-buildpackage)
# from a clean copy of the tree: the files git tracks, as they are in the working tree, so that
# nothing a local build left behind can reach the package. Then checks it with lintian.
# Usage: scripts/build-package.sh OUTPUT_DIR [JOBS]
# The .deb (with the .buildinfo and .changes) lands in OUTPUT_DIR; lintian's findings are printed
# and kept in OUTPUT_DIR/lintian.txt, and an error among them fails the build.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${2:-$(nproc)}
version=$(cd "$root" && dpkg-parsechangelog -S Version)
source_dir="$out/reeltrove-$version"

rm -rf "$source_dir"
mkdir -p "$source_dir"
# Tracked files only; a file deleted in the working tree but not yet in git is left out.
(cd "$root" && git ls-files -z --cached | while IFS= read -r -d '' file; do
  [ -e "$file" ] && printf '%s\0' "$file"
done) | (cd "$root" && tar --null -T - -cf -) | tar -xf - -C "$source_dir"

rm -f "$out"/reeltrove_*.deb "$out"/reeltrove-dbgsym_*.deb "$out"/reeltrove_*.buildinfo "$out"/reeltrove_*.changes
(cd "$source_dir" && dpkg-buildpackage -b -us -uc -j"$jobs" >"$out/build.log" 2>&1) || {
  tail -n 40 "$out/build.log" >&2
  echo "package: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
}

deb=$(ls "$out"/reeltrove_"$version"_*.deb)
status=0
lintian --fail-on error --display-info "$out"/reeltrove_"$version"_*.changes >"$out/lintian.txt" 2>&1 || status=$?
cat "$out/lintian.txt"
[ "$status" -eq 0 ] || { echo "package: lintian found errors" >&2; exit 1; }
echo "package: $deb"
