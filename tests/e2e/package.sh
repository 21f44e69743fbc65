#!/usr/bin/env bash
# The Debian package as a sysop gets it: built with Debian's tools from a clean copy of the tree,
# lintian without an error or a warning, the files a sysop expects in it, its programs run from
# the unpacked package, its man pages render without a warning and agree with --help, its
# systemd units (the night run's, the door's socket and service, and the web page's example
# units) verify and the install enables none of them. Its sysusers.d and tmpfiles.d files make the
# user and group bbs and the group's /srv/bbs/reeltrove (in a root of the test's own), where the
# README's steps after `apt install` serve two callers at once with the socket unit's command line
# under systemd-socket-activate, as bbs. The version is the same in the code, the build and
# debian/changelog. Remove and purge by the package's postrm, in a mount namespace of the test's own.
# $1: the build directory (unused: the package is built afresh from the sources).
set -u

root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- One version, in every place that states it.
code_version=$(sed -n 's/.*kProductVersion\[\] = "\(.*\)";/\1/p' "$root/pc/program/version.h")
cmake_version=$(sed -n 's/^project(ReelTrove VERSION \([^ ]*\) .*/\1/p' "$root/CMakeLists.txt")
package_version=$(cd "$root" && dpkg-parsechangelog -S Version)
[ -n "$code_version" ] || fail "no kProductVersion in pc/program/version.h"
[ "$cmake_version" = "$code_version" ] || fail "CMakeLists.txt says $cmake_version, pc/program/version.h $code_version"
[ "$package_version" = "$code_version" ] || fail "debian/changelog says $package_version, pc/program/version.h $code_version"

# --- The build, and lintian.
if ! "$root/scripts/build-package.sh" "$work/out" "$(nproc)" >"$work/build.out" 2>&1; then
  cat "$work/build.out" >&2
  fail "the package did not build"
  exit 1
fi
deb=$(ls "$work"/out/reeltrove_"$package_version"_*.deb)
# Lintian's own notes (such as running as root) start otherwise; its findings start with a tag
# class. Any error or warning must be mended, or overridden in debian/ with the reason.
if grep -E '^[EW]: ' "$work/out/lintian.txt"; then
  fail "lintian gave errors or warnings"
fi

# --- What is in the package.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/contents"
for file in /usr/bin/reeltrove /usr/bin/dusktrove /usr/bin/TAPE \
            /usr/share/man/man1/reeltrove.1.gz /usr/share/man/man1/dusktrove.1.gz /usr/share/man/man1/TAPE.1.gz \
            /usr/share/doc/reeltrove/README.md.gz /usr/share/doc/reeltrove/changelog.gz /usr/share/doc/reeltrove/copyright \
            /usr/share/doc/reeltrove/examples/README \
            /usr/share/doc/reeltrove/examples/door/DIR1 /usr/share/doc/reeltrove/examples/door/tape.cfg \
            /usr/share/doc/reeltrove/examples/door/dusktrov.cfg /usr/share/doc/reeltrove/examples/door/volumes/vol1.tar \
            /usr/share/doc/reeltrove/examples/door/volume.ans /usr/share/doc/reeltrove/examples/door/volume.asc \
            /usr/share/doc/reeltrove/examples/node1/reeltrove.cfg /usr/share/doc/reeltrove/examples/node1/DOOR.SYS \
            /usr/share/doc/reeltrove/examples/node2/reeltrove.cfg /usr/share/doc/reeltrove/examples/node2/DOOR32.SYS \
            /usr/share/doc/reeltrove/examples/super-server/xinetd.reeltrove \
            /usr/share/doc/reeltrove/examples/super-server/inetd.conf /etc/reeltrove/answer.cfg \
            /usr/share/doc/reeltrove/examples/ssh/reeltrove.conf /etc/reeltrove/answer-ssh.cfg \
            /usr/share/doc/reeltrove/examples/web/reeltrove-web.socket \
            /usr/share/doc/reeltrove/examples/web/reeltrove-web@.service \
            /usr/share/doc/reeltrove/examples/web/reeltrove-websockify.service \
            /usr/share/reeltrove/web/index.html /usr/share/reeltrove/web/xterm/xterm.js \
            /usr/share/reeltrove/web/xterm/xterm.css /usr/share/reeltrove/web/xterm/LICENSE \
            /usr/lib/sysusers.d/reeltrove.conf /usr/lib/tmpfiles.d/reeltrove.conf; do
  grep -qxF "$file" "$work/contents" || fail "the package lacks $file"
done
unit_dir=$(grep -E '/systemd/system/dusktrove\.service$' "$work/contents" | xargs -r dirname)
[ -n "$unit_dir" ] || fail "the package lacks dusktrove.service"
for unit in dusktrove.timer reeltrove.socket reeltrove@.service; do
  grep -qxF "$unit_dir/$unit" "$work/contents" || fail "the package lacks $unit"
done
dpkg-deb -e "$deb" "$work/conffiles-of"
for conffile in /etc/reeltrove/answer.cfg /etc/reeltrove/answer-ssh.cfg; do
  grep -qxF "$conffile" "$work/conffiles-of/conffiles" || fail "$conffile is not a conffile"
done
rm -rf "$work/conffiles-of"
dpkg-deb -f "$deb" Depends | grep -q 'libarchive' || fail "Depends lacks the libraries (\${shlibs:Depends})"

# --- The install enables and starts no unit: the maintainer scripts only keep a sysop's own
# enabling across upgrades (debhelper's snippet for units that are not enabled).
dpkg-deb -e "$deb" "$work/control"
for script in "$work"/control/postinst "$work"/control/prerm; do
  [ -e "$script" ] || continue
  grep -q 'deb-systemd-invoke' "$script" && fail "$(basename "$script") starts a unit"
  awk '/^[ \t]*if / { depth++; if (/deb-systemd-helper debian-installed/) guard = depth }
       /^[ \t]*fi([ \t]|$)/ { if (depth == guard) guard = 0; depth-- }
       /deb-systemd-helper enable/ && !guard { bad = 1 }
       END { exit bad }' "$script" || fail "$(basename "$script") enables a unit on a new install"
done

# --- The unpacked package's programs.
unpacked="$work/root"
dpkg-deb -x "$deb" "$unpacked"
version_line=$("$unpacked/usr/bin/reeltrove" --version </dev/null 2>&1)
[ "$version_line" = "reeltrove $package_version" ] || fail "reeltrove --version says '$version_line'"

# The tiny example volume restores with the packaged TAPE, byte for byte, and its catalogue
# lists what the volume holds.
cp -r "$unpacked/usr/share/doc/reeltrove/examples" "$work/examples"
mkdir "$work/examples/door/RESTORED"
(cd "$work/examples/door" && "$unpacked/usr/bin/TAPE" restore 'C:\FILES\README.TXT' 'RESTORED\README.TXT' /V=1 >/dev/null) ||
  fail "the packaged TAPE did not restore from the example volume"
cmp -s "$root/examples/volume/FILES/README.TXT" "$work/examples/door/RESTORED/README.TXT" ||
  fail "the example restore differs from its member"
grep -q $'^README.TXT .*\r$' "$work/examples/door/DIR1" || fail "the example catalogue DIR1 lacks README.TXT"
grep -q $'^GAP\r$' "$work/examples/node1/reeltrove.cfg" || fail "the example configuration is not DOS text"

# --- The man pages: no warning from groff, man renders them, and every option --help names is
# in its program's page.
for program in reeltrove dusktrove TAPE; do
  page="$unpacked/usr/share/man/man1/$program.1.gz"
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $program.1: $warnings"
  MANPAGER=cat MANWIDTH=80 man -l "$page" >"$work/$program.txt" 2>"$work/$program.err"
  [ -s "$work/$program.err" ] && fail "man -l $program.1: $(cat "$work/$program.err")"
  grep -q "^NAME" "$work/$program.txt" && grep -q "^ *$program - " "$work/$program.txt" ||
    fail "man -l $program.1 did not render its NAME"
  # --help run where nothing is to be found, without a terminal, so that a program that does not
  # know the option yet does nothing harmful.
  mkdir -p "$work/help-$program"
  (cd "$work/help-$program" && timeout 20 "$unpacked/usr/bin/$program" --help </dev/null >"$work/$program.help" 2>/dev/null)
  for option in $(grep -oE -- '--[a-z][a-z0-9-]*' "$work/$program.help" | sort -u); do
    grep -qe "$option" "$work/$program.txt" || fail "$program --help names $option, its man page does not"
  done
done

# --- The units, where systemd-analyze can verify a unit here at all.
printf '[Service]\nType=oneshot\nExecStart=/bin/true\n' >"$work/probe.service"
if command -v systemd-analyze >/dev/null && systemd-analyze verify --man=no "$work/probe.service" >/dev/null 2>&1; then
  mkdir "$work/units"
  cp "$unpacked$unit_dir"/{dusktrove.service,dusktrove.timer,reeltrove.socket,reeltrove@.service} "$work/units/"
  cp "$unpacked"/usr/share/doc/reeltrove/examples/web/* "$work/units/"
  grep -qx 'Environment=PATH=/usr/bin:.*' "$work/units/dusktrove.service" || fail "dusktrove.service's PATH does not start with /usr/bin"
  grep -qx 'ExecStart=/usr/bin/websockify --web /usr/share/reeltrove/web 127.0.0.1:8023 127.0.0.1:2324' \
    "$work/units/reeltrove-websockify.service" || fail "reeltrove-websockify.service does not serve /usr/share/reeltrove/web"
  grep -qx 'ExecStart=/usr/bin/dusktrove' "$work/units/dusktrove.service" || fail "dusktrove.service does not run /usr/bin/dusktrove"
  grep -qx 'ExecStartPre=-/usr/bin/dusktrove --check' "$work/units/dusktrove.service" ||
    fail "dusktrove.service does not check the set-up first, without stopping on a problem"
  grep -qx 'ExecStart=/usr/bin/reeltrove --answer --socket 0 --telnet --charset auto --no-shell /etc/reeltrove/answer.cfg' \
    "$work/units/reeltrove@.service" || fail "reeltrove@.service does not run /usr/bin/reeltrove on /etc/reeltrove/answer.cfg"
  # The unpacked programs stand in for the installed ones.
  sed -i -e "s|^ExecStart=/usr/bin/\([a-z]*trove\)|ExecStart=$unpacked/usr/bin/\1|" \
    -e "s|^ExecStartPre=-/usr/bin/\([a-z]*trove\)|ExecStartPre=-$unpacked/usr/bin/\1|" "$work"/units/*.service
  verify=$(systemd-analyze verify --man=no "$work"/units/* 2>&1) ||
    fail "systemd-analyze verify failed"
  [ -z "$verify" ] || fail "systemd-analyze verify: $verify"
else
  echo "package: systemd-analyze cannot verify units here; the units were not verified"
fi

# --- What the install sets up, as its maintainer scripts do it, in a root of the test's own: the
# user and group bbs, and the group's directory for the board.
system="$work/system"
mkdir -p "$system/etc"
systemd-sysusers --root="$system" "$unpacked/usr/lib/sysusers.d/reeltrove.conf" >/dev/null 2>&1 ||
  fail "systemd-sysusers did not take the package's sysusers.d file"
systemd-tmpfiles --root="$system" --create "$unpacked/usr/lib/tmpfiles.d/reeltrove.conf" ||
  fail "systemd-tmpfiles did not take the package's tmpfiles.d file"
bbs_uid=$(awk -F: '$1 == "bbs" { print $3 }' "$system/etc/passwd")
bbs_gid=$(awk -F: '$1 == "bbs" { print $3 }' "$system/etc/group")
[ -n "$bbs_uid" ] && [ "$bbs_uid" -lt 1000 ] || fail "no system user bbs: $(cat "$system/etc/passwd" 2>/dev/null)"
[ -n "$bbs_gid" ] || fail "no group bbs"
board="$system/srv/bbs/reeltrove"
[ "$(stat -c '%a %u %g' "$board" 2>/dev/null)" = "2775 $bbs_uid $bbs_gid" ] ||
  fail "/srv/bbs/reeltrove is not the group bbs's set-group-ID directory: $(stat -c '%a %u %g' "$board" 2>&1)"

# --- The README's steps from there to two callers at once, as bbs: the example board copied in,
# and the socket unit's command line under systemd-socket-activate (the unpacked door in
# /usr/bin's place).
if [ "$(id -u)" -eq 0 ] && [ -n "$bbs_uid" ] && [ -d "$board" ]; then
  chmod 755 "$work"
  setpriv --reuid="$bbs_uid" --regid="$bbs_gid" --clear-groups cp -r "$unpacked/usr/share/doc/reeltrove/examples/door/." "$board/" ||
    fail "bbs cannot copy the example board into /srv/bbs/reeltrove"
  line=$(sed -n 's/^ExecStart=//p' "$unpacked$unit_dir/reeltrove@.service" | sed "s|/usr/bin/|$unpacked/usr/bin/|; s|/etc/reeltrove/|$unpacked/etc/reeltrove/|")
  # shellcheck disable=SC2086 # the unit's command line, split as systemd splits it (no quotes in it)
  bash "$root/tests/harness/python.bash" "$root/tests/support/two_callers.py" "$bbs_uid" "$bbs_gid" "$board" $line ||
    fail "the socket unit's command line did not serve two callers at once as bbs"
  [ "$(stat -c '%a %u %g' "$board/flagfile" 2>/dev/null)" = "664 $bbs_uid $bbs_gid" ] ||
    fail "the flagfile is not the group's: $(stat -c '%a %u %g' "$board/flagfile" 2>&1)"
else
  echo "package: not root, so no door was run as bbs"
fi

# --- Remove and purge, by the package's own postrm, on this machine's users and /srv as the
# install leaves them, seen in a mount namespace of the test's own (a copy of /etc, an empty /srv),
# so that nothing of the machine changes: remove leaves the user, the group and the directory;
# purge leaves them while the board has a file, and takes them once it is empty.
purge_check() {
  mount -t tmpfs none /srv && mount --bind "$work/etc" /etc || return 2
  systemd-sysusers "$unpacked/usr/lib/sysusers.d/reeltrove.conf" >/dev/null 2>&1 &&
    systemd-tmpfiles --create "$unpacked/usr/lib/tmpfiles.d/reeltrove.conf" || { echo "not set up"; return 1; }
  DPKG_MAINTSCRIPT_NAME=postrm sh "$work/control/postrm" remove >/dev/null 2>&1
  getent passwd bbs >/dev/null && [ -d /srv/bbs/reeltrove ] || { echo "remove took the user or the directory"; return 1; }
  touch /srv/bbs/reeltrove/flagfile
  DPKG_MAINTSCRIPT_NAME=postrm sh "$work/control/postrm" purge >/dev/null 2>&1
  getent passwd bbs >/dev/null && [ -e /srv/bbs/reeltrove/flagfile ] || { echo "purge took a board that has a file"; return 1; }
  rm /srv/bbs/reeltrove/flagfile
  DPKG_MAINTSCRIPT_NAME=postrm sh "$work/control/postrm" purge >/dev/null 2>&1
  ! getent passwd bbs >/dev/null && ! getent group bbs >/dev/null && [ ! -e /srv/bbs ] ||
    { echo "purge left the user, the group or /srv/bbs of an empty board"; return 1; }
}
if [ "$(id -u)" -eq 0 ] && cp -a /etc "$work/etc" && unshare -m true 2>/dev/null; then
  export -f purge_check
  export work unpacked
  said=$(unshare -m bash -c purge_check 2>&1)
  case $? in
    0) ;;
    2) echo "package: no mounts in a namespace here; remove and purge were not checked" ;;
    *) fail "postrm: $said" ;;
  esac
else
  echo "package: not root or no mount namespace; remove and purge were not checked"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package: ok ($deb)"
