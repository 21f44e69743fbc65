#!/usr/bin/env bash
# The built TAPE loads libarchive only when a volume needs it, and curses never: --version and a
# restore from an uncompressed tar, indexed or walked (its headers read straight from the file),
# load neither; a walk of a gzip volume loads libarchive, and a restore from it through its index
# still works.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir -p src/files restore
head -c 100000 /dev/urandom > src/files/FOO.ZIP
(cd src && tar -cf ../vol1.tar files && tar -czf ../vol2.tar.gz files)
printf '1 vol1.tar\n2 vol2.tar.gz\n' > tape.cfg

# The shared objects a TAPE command loads, one a line.
loaded() { LD_DEBUG=libs "$build/TAPE" "$@" 2>&1 >/dev/null | grep -o 'calling init: [^ ]*' | sort -u; }

loaded --version | grep -Eq 'libarchive|curses' && { echo "--version loaded libarchive or curses"; exit 1; }
if loaded restore 'C:\FILES\FOO.ZIP' 'RESTORE\FOO.ZIP' /V=1 | grep libarchive; then
  echo "a restore walking an uncompressed tar loaded libarchive"; exit 1
fi
cmp src/files/FOO.ZIP restore/FOO.ZIP
rm restore/FOO.ZIP
loaded restore 'C:\FILES\FOO.ZIP' 'RESTORE\FOO.ZIP' /V=2 | grep -q libarchive || {
  echo "a restore without an index of a gzip volume did not load libarchive: was the walk taken?"; exit 1; }
cmp src/files/FOO.ZIP restore/FOO.ZIP
"$build/TAPE" catalog /V=1 > DIR1
rm restore/FOO.ZIP
if loaded restore 'C:\FILES\FOO.ZIP' 'RESTORE\FOO.ZIP' /V=1 | grep libarchive; then
  echo "an indexed restore from an uncompressed tar loaded libarchive"; exit 1
fi
cmp src/files/FOO.ZIP restore/FOO.ZIP
"$build/TAPE" catalog /V=2 > DIR2
rm restore/FOO.ZIP
"$build/TAPE" restore 'C:\FILES\FOO.ZIP' 'RESTORE\FOO.ZIP' /V=2 > /dev/null
cmp src/files/FOO.ZIP restore/FOO.ZIP
