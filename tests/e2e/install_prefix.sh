#!/usr/bin/env bash
# `make install PREFIX=/opt/bbs`: every unit and example the install writes names the programs,
# the answer configurations and the web page under that prefix, never the package's /usr and
# /etc, and the night run's PATH finds TAPE there first. The units are those a tree configured
# with the prefix writes; the examples are laid out from them as the build lays them out.
# $1: the build directory (its TAPE lays out the examples).
set -u

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake -S "$root" -B "$work/tree" -DREELTROVE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/opt/bbs >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log" >&2; exit 1; }
"$root/scripts/make-examples.sh" "$build/TAPE" "$work/examples" /opt/bbs/bin /etc/opt/bbs /opt/bbs/share >/dev/null ||
  fail "the examples were not laid out"

files=("$work"/tree/systemd/*.service "$root"/systemd/*.socket "$root"/systemd/*.timer
       "$work"/examples/super-server/* "$work"/examples/ssh/* "$work"/examples/web/*)
for file in "${files[@]}"; do
  name=${file#"$work"/}
  # The programs and configuration of the prefix only: /usr/bin/env and websockify are Debian's.
  grep -nE '/usr/bin/(reeltrove|dusktrove|TAPE)|/etc/reeltrove|/usr/share/reeltrove|@[A-Z_]+@' "$file" &&
    fail "$name names a path outside the prefix"
done
grep -q 'ExecStart=/opt/bbs/bin/dusktrove$' "$work/tree/systemd/dusktrove.service" || fail "dusktrove.service does not run /opt/bbs/bin/dusktrove"
grep -q '^Environment=PATH=/opt/bbs/bin:' "$work/tree/systemd/dusktrove.service" || fail "dusktrove.service's PATH does not start with /opt/bbs/bin"
grep -q ' /etc/opt/bbs/reeltrove/answer.cfg$' "$work/tree/systemd/reeltrove@.service" || fail "reeltrove@.service does not name /etc/opt/bbs/reeltrove/answer.cfg"
grep -q 'exec /opt/bbs/bin/reeltrove .* /etc/opt/bbs/reeltrove/answer-ssh.cfg$' "$work/examples/ssh/reeltrove.conf" || fail "the sshd drop-in does not run /opt/bbs/bin/reeltrove"
grep -q -- '--web /opt/bbs/share/reeltrove/web ' "$work/examples/web/reeltrove-websockify.service" || fail "websockify does not serve /opt/bbs/share/reeltrove/web"

[ "$failures" -eq 0 ] || exit 1
echo "install_prefix: ok"
