#!/bin/sh
# The command interpreter the tests name in COMSPEC for the night runner, standing in for one that
# runs TAPE. The runner starts it as it starts any interpreter, "-c COMMAND", in the directory it
# works in. It notes each command twice, "start TAG COMMAND" before and "end TAG COMMAND" after,
# TAG being STAND_IN_TAG or, where that is not set, the night run's pid; and with the command it
# does what STAND_IN_DOES says:
#   STAND_IN_DOES=      (or unset) nothing: a restore done at once
#   STAND_IN_DOES=run   runs it with /bin/sh, and exits with its status: the real restore
#   STAND_IN_DOES=hold  makes the file "started", then waits until there is a file "finish": a slow
#                       tape that the test lets finish
# STAND_IN_SECONDS: how long it takes besides (none when unset), as a tape does.
# STAND_IN_NOTES: where the notes go (commands.log when unset), a file the notes are appended to;
# a name ending in / is a directory in which each note is a file of its own, named by the night
# run's pid, the time and the interpreter's pid (two machines appending to one file on a network
# file system could have one's write, still in flight from a killed run, land over the other's).
# Read the notes with the harness (tests/harness/night_directory.py).
notes=${STAND_IN_NOTES:-commands.log}
tag=${STAND_IN_TAG:-$PPID}

note() {
  case $notes in
    */) mkdir -p "$notes"
        printf '%s %s %s\n' "$1" "$tag" "$2" >"$notes$PPID.$(date +%s%N).$$.$1" ;;
    *) printf '%s %s %s\n' "$1" "$tag" "$2" >>"$notes" ;;
  esac
}

command=$2
note start "$command"
status=0
case ${STAND_IN_DOES:-} in
  run) /bin/sh -c "$command" || status=$? ;;
  hold) : >started
        while [ ! -e finish ]; do sleep 0.05; done ;;
  '') ;;
  *) echo "stand_in_interpreter: STAND_IN_DOES=$STAND_IN_DOES is none of run, hold" >&2; exit 2 ;;
esac
[ -z "${STAND_IN_SECONDS:-}" ] || sleep "$STAND_IN_SECONDS"
note end "$command"
exit "$status"
