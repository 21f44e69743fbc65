"""A test's own working directory, removed however the test ends."""
import contextlib
import os
import shutil
import sys
import tempfile


@contextlib.contextmanager
def work_directory():
    path = tempfile.mkdtemp()
    try:
        yield path
    finally:
        shutil.rmtree(path, ignore_errors=True)


def build_directory():
    """The build directory a test is given as its one argument."""
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} BUILD_DIR")
    return os.path.abspath(sys.argv[1])
