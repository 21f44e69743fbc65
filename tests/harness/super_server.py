"""systemd-socket-activate as a super-server in front of the door, on a socket the harness has
already bound and listens on (port 0: a port of the system's choosing, taken before anything else
can take it) and hands over as a socket unit does (LISTEN_FDS, descriptor 3). A caller may connect
at once: the connection waits in the listener's backlog until the super-server accepts it."""
import os
import socket
import subprocess


def socket_activate(activator_options, argv, **popen):
    """systemd-socket-activate with activator_options (-a, --inetd, -E NAME...) starting argv for each
    connection, on a listener on 127.0.0.1; popen as subprocess.Popen's (cwd, env, stdout...).
    Returns (the super-server's process, the port)."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    port = listener.getsockname()[1]
    try:
        process = subprocess.Popen(
            ["sh", "-c", 'LISTEN_FDS=1 LISTEN_PID=$$ exec systemd-socket-activate "$@"', "sh", *activator_options,
             *argv],
            preexec_fn=lambda: os.dup2(listener.fileno(), 3), pass_fds=(3,),  # kept open once it is the listener
            **popen)
    finally:
        listener.close()
    return process, port
