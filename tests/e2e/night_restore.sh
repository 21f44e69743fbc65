#!/usr/bin/env bash
# The built dusktrove and TAPE on a real volume: a "flagfile" as the door writes it is carried out
# through /bin/sh, and the restored files are byte for byte the volume's members. A file name that
# tries to run a command runs nothing, and its failed restore waits in the queue for the next run.
set -euo pipefail
build=$(cd "$1" && pwd)
tests=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir -p src/files restore
head -c 300000 /dev/urandom > src/files/FOO.ZIP
printf 'second file\r\n' > src/files/readme.txt
(cd src && tar -cf ../vol3.tar files)
printf '3 vol3.tar\n' > tape.cfg
printf 'C:\\FILES\\\r\nRESTORE\\\r\nYES\r\n' > dusktrov.cfg

record() {  # volume, name, user: a request as the door queues it
  bash "$tests/harness/python.bash" -m harness.night_directory record "$@"
}
{ record 3 FOO.ZIP "JOHN DOE"; record 3 README.TXT "Ann Lee"; record 3 'a;touch pwned' "Mallory"; } > flagfile

# The third request's name splits into words TAPE does not take: its restore fails, so it goes back
# into the queue for the next run and the run ends with exit code 1 and a line on stderr.
rc=0
COMSPEC=/bin/sh PATH="$build:$PATH" "$build/dusktrove" < /dev/null > screen.out 2> stderr.out || rc=$?
[ "$rc" = 1 ] || { echo "dusktrove: exit code $rc, want 1"; cat screen.out stderr.out; exit 1; }
grep -q '^dusktrove: night run: 3 requests, 2 restored, 1 failed (1 put back in flagfile for the next run; see duskfail.log)$' stderr.out ||
  { echo "stderr:"; cat stderr.out; exit 1; }

cmp src/files/FOO.ZIP restore/FOO.ZIP
cmp src/files/readme.txt restore/README.TXT
[ ! -e pwned ] && [ ! -e restore/pwned ] || { echo "a file name ran a command"; exit 1; }
[ "$(cat flagfile)" = "$(record 3 'a;touch pwned' "Mallory")" ] && [ ! -e flagfile.run ] ||
  { echo "the queue holds other than the failed request:"; cat -A flagfile; exit 1; }
grep -q 'volume 3 file "a;touch pwned" for Mallory: exit code 2: .*restore takes a SOURCE, a TARGET.*; put back in flagfile for the next run' duskfail.log ||
  { echo "duskfail.log:"; cat duskfail.log; exit 1; }
[ "$(grep -c 'restored$' tapehist.log)" = 2 ] || { echo "tapehist.log:"; cat tapehist.log; exit 1; }
grep -q 'restore takes a SOURCE, a TARGET' TLOG.LOG || { echo "TLOG.LOG:"; cat TLOG.LOG; exit 1; }
expected=$(printf 'JOHN DOE\r\nFOO.ZIP     \r\n3\r\nAnn Lee\r\nREADME.TXT  \r\n3\r\nMallory\r\na;touch pwned\r\n3\r\n')
[ "$(cat dusklog.log)" = "$expected" ] || { echo "dusklog.log:"; od -c dusklog.log; exit 1; }

# The catalogue a sysop makes for the door, through the index the restore then uses.
"$build/TAPE" catalog /V=3 > DIR3
grep -q $'^FOO.ZIP  .* 300000  [0-9-]*\r$' DIR3 || { echo "DIR3:"; cat -A DIR3; exit 1; }
rm restore/FOO.ZIP
"$build/TAPE" restore 'C:\FILES\FOO.ZIP' 'RESTORE\FOO.ZIP' /V=3 > /dev/null
cmp src/files/FOO.ZIP restore/FOO.ZIP
echo "night restore: ok"
