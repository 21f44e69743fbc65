"""A board laid out for the door: door/ (its working directory) and bbs/NAME/, a node's drop-file
directory with its reeltrove.cfg and DOOR.SYS; the caller on a pty linked as COM1 there; the drop
files written here and nowhere else.

From a shell: python.bash -m harness.nodes door-sys [--port P --speed N --locked N --name NAME
--security LEVEL --minutes N] prints a DOOR.SYS (a field may be given a word, for the door's check)."""
import argparse
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def door_sys(name="Caller 1", port="COM1:", speed=38400, node=1, locked=38400, security=80, minutes=90):
    """A DOOR.SYS as GAP describes it, CR LF ended: port, speed, data bits, node, locked rate, four
    switches, name, city, two phones, password, security level, calls, last call, seconds and minutes
    left, graphics mode, page length, expert mode."""
    fields = [port, speed, 8, node, locked, "Y", "Y", "Y", "N", name, "Arlington, VA", "703 555-0142",
              "703 555-0143", "COBOL", security, 212, "03/09/93", 5400, minutes, "GR", 24, "N"]
    return "".join(f"{field}\r\n" for field in fields).encode("cp437")


def door32_sys(comm_type, handle, name="Caller 1", bbs="Listener BBS 1.0", alias="caller1"):
    """A DOOR32.SYS, LF ended as Linux hosts write it: comm type (1 a tty, 2 a socket), handle,
    speed, BBS, record, names, security, minutes, emulation (ANSI), node."""
    lines = [comm_type, handle, 38400, bbs, 1, name, alias, 80, 90, 1, 1]
    return "".join(f"{line}\n" for line in lines).encode()


def gap_config(directory, name=""):
    """A GAP configuration naming the drop-file directory."""
    return b"\r\n".join([b"GAP", directory.encode(), name.encode(), b"", b"0"]) + b"\r\n"


def door32_config(directory):
    """A DOOR32 configuration naming the drop-file directory, LF ended as Linux hosts write it."""
    return f"DOOR32\n{directory}\n".encode()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def lay_out_node(work, number=1, caller="Caller 1", name=None, speed=38400):
    """work/door/ and work/bbs/NAME/ (NAME: nodeN) with its configuration and a DOOR.SYS for a
    caller on COM1; returns the node's directory."""
    name = name or f"node{number}"
    node = os.path.join(work, "bbs", name)
    os.makedirs(node, exist_ok=True)
    os.makedirs(door_directory(work), exist_ok=True)
    write(config_path(node), gap_config(node, name))
    write(os.path.join(node, "DOOR.SYS"), door_sys(caller, speed=speed, node=number, locked=speed))
    return node


def lay_out_demo_node(build, node, caller=None):
    """The sample node as scripts/demo.sh lays it out (its volumes, catalogues and configuration)
    in the directory node, with a DOOR.SYS for caller on COM1 where one is named; returns the
    node's directory as the script prints it."""
    laid_out = subprocess.run([os.path.join(ROOT, "scripts", "demo.sh"), build, "--layout-only"], check=True,
                              env=dict(os.environ, DEMO_NODE=node), capture_output=True, text=True)
    if caller is not None:
        write(os.path.join(node, "DOOR.SYS"), door_sys(caller))
    return laid_out.stdout.strip()


def door_directory(work):
    return os.path.join(work, "door")


def config_path(node):
    return os.path.join(node, "reeltrove.cfg")


def caller_on_com1(directory):
    """A pty for a remote caller, linked as COM1 in directory (replacing an earlier call's link);
    returns its master side. The slave is closed: the door opens it through the link."""
    master, slave = os.openpty()
    link = os.path.join(directory, "COM1")
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    os.close(slave)
    return master


def main(argv):
    parser = argparse.ArgumentParser(prog="harness.nodes")
    parser.add_argument("what", choices=["door-sys"])
    for option, default in [("port", "COM1:"), ("speed", "38400"), ("locked", "38400"), ("name", "Caller 1"),
                            ("node", "1"), ("security", "80"), ("minutes", "90")]:
        parser.add_argument(f"--{option}", default=default)
    options = parser.parse_args(argv)
    sys.stdout.buffer.write(door_sys(options.name, options.port, options.speed, options.node, options.locked,
                                     options.security, options.minutes))


if __name__ == "__main__":
    main(sys.argv[1:])
