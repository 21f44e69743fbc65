# Runs a Python script of the tests or the benchmarks (or `-m harness.MODULE`) with the harness on
# the path, by an interpreter that can import pyte: python3-pyte is a Debian package, installed for
# the system's python3, which a python3 earlier on the PATH (pyenv, a virtualenv) may not see.
# Usage: bash tests/harness/python.bash SCRIPT [ARGUMENT]...
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
python=python3
"$python" -c 'import pyte' 2>/dev/null || python=/usr/bin/python3
PYTHONPATH="$tests${PYTHONPATH:+:$PYTHONPATH}" exec "$python" "$@"
