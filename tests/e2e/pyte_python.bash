# Sourced by the scripts whose Python harness needs a terminal emulator: sets python to an
# interpreter that can import pyte. python3-pyte is a Debian package, installed for the system's
# python3, which a python3 earlier on the PATH (pyenv, a virtualenv) may not see. (Named .bash, not .sh, so that it is not taken for a test.)
python=python3
"$python" -c 'import pyte' 2>/dev/null || python=/usr/bin/python3
