"""A node for the door's benchmarks: its configuration and a DOOR.SYS for a caller on COM1 at
115200, and the door started with that caller on a pty linked as COM1 and the sysop on another."""
import fcntl, os, struct, subprocess, termios


def lay_out_node(node, caller_name):
    """reeltrove.cfg and DOOR.SYS in the node's directory; returns the configuration's path."""
    config = os.path.join(node, "reeltrove.cfg")
    with open(config, "wb") as f:
        f.write(b"GAP\r\n" + node.encode() + b"\r\n\r\n\r\n0\r\n")
    with open(os.path.join(node, "DOOR.SYS"), "wb") as drop:
        drop.write(b"\r\n".join([b"COM1:", b"115200", b"8", b"1", b"115200", b"Y", b"Y", b"Y", b"N",
                                 caller_name, b"Here", b"1", b"2", b"pw", b"80", b"1", b"03/09/93",
                                 b"5400", b"90", b"GR", b"24", b"N"]) + b"\r\n")
    return config


def caller_on_com1(node):
    """A pty for the caller, linked as COM1 in the node's directory (replacing an earlier call's
    link); returns its master side."""
    master, slave = os.openpty()
    link = os.path.join(node, "COM1")
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    os.close(slave)
    return master


def door_on_com1(door, config, cwd, options=()):
    """The door (with any options) on the caller's pty linked as COM1 beside config and the
    sysop's 80 x 25 pty: (process, caller's master, sysop's master)."""
    caller = caller_on_com1(os.path.dirname(config))
    sysop, sysop_slave = os.openpty()
    fcntl.ioctl(sysop_slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm", LANG="C.UTF-8")
    process = subprocess.Popen([door, *options, config], cwd=cwd, env=env, stdin=sysop_slave, stdout=sysop_slave,
                               stderr=sysop_slave, start_new_session=True)
    os.close(sysop_slave)
    return process, caller, sysop
