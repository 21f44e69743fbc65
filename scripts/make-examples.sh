#!/usr/bin/env bash
# Lays out the examples a sysop starts from (a door working directory, two nodes and the door
# under xinetd and inetd) from examples/ in the source tree: the DOS text files get their CR LF
# line ends, the tiny tape volume is made from examples/volume/, and its catalogue DIR1 with the
# TAPE given.
# The super-server and SSH examples name the programs and the configuration where they are
# installed (the bin, etc and share directories given).
# Usage: scripts/make-examples.sh TAPE OUTPUT_DIR BINDIR SYSCONFDIR DATADIR
# The output is the same for the same sources (fixed dates and owners), as a package wants.
set -euo pipefail

tape=$(realpath "$1")
out=$2
bindir=$3
sysconfdir=$4
datadir=$5
source=$(cd "$(dirname "$0")/../examples" && pwd)
# The date every member of the volume carries; noon, so that it is the same day in any time zone.
member_date='1993-12-20 12:00:00 UTC'

# Copies a text file with its lines ended by CR LF, as the door and the night runner read DOS text.
dos_text() {  # from, to
  sed 's/$/\r/' "$1" >"$2"
}

rm -rf "$out.new"
mkdir -p "$out.new/door/volumes" "$out.new/node1" "$out.new/node2" "$out.new/super-server" "$out.new/ssh" "$out.new/web"
cp "$source/README" "$out.new/README"
# The examples with the installed paths in place of their placeholders.
installed() {  # from, to
  sed -e "s|@REELTROVE_BINDIR@|$bindir|g" -e "s|@REELTROVE_SYSCONFDIR@|$sysconfdir|g" \
      -e "s|@REELTROVE_DATADIR@|$datadir|g" "$1" >"$2"
}
for file in super-server/xinetd.reeltrove super-server/inetd.conf ssh/reeltrove.conf \
            web/reeltrove-web.socket web/reeltrove-web@.service web/reeltrove-websockify.service; do
  installed "$source/$file" "$out.new/$file"
done
cp "$source/door/tape.cfg" "$out.new/door/tape.cfg"
for file in door/dusktrov.cfg door/volume.ans door/volume.asc node1/reeltrove.cfg node1/DOOR.SYS \
            node2/reeltrove.cfg node2/DOOR32.SYS; do
  dos_text "$source/$file" "$out.new/$file"
done

# The volume: the members under FILES/, in name order, with fixed dates, owners and modes.
members=$(mktemp -d)
trap 'rm -rf "$members"' EXIT
cp -r "$source/volume/FILES" "$members/FILES"
chmod 0755 "$members/FILES"
chmod 0644 "$members"/FILES/*
tar -cf "$out.new/door/volumes/vol1.tar" -C "$members" --sort=name --owner=0 --group=0 --numeric-owner \
  --mtime="$member_date" --format=ustar FILES

# The catalogue, as the sysop makes it; the index TAPE keeps beside it is made afresh on a real
# board, so it is not shipped.
(cd "$out.new/door" && "$tape" catalog /V=1 /O=DIR1 && rm -f tapevol1.idx tapevol1.gzx)

rm -rf "$out"
mv "$out.new" "$out"
