"""The harness under every end-to-end test (tests/e2e/*.py) and every benchmark script (bench/*.py):
channels (the one loop that reads ptys and sockets, and the one bounded wait), programs (a program
on a pty), nodes (a node's layout, its configuration and drop files, the demo node), calls (a
caller and the door serving them, with the sysop's terminal and watchers), boards (a board: the
door's directory and its nodes), night_directory (the night runner's directory, its requests,
volumes and catalogues, its runs on the stand-in interpreter of tests/support/ and that
interpreter's notes), local_call, emulated_call and screens (terminal emulators, python3-pyte),
texts (what the door shows), process_cpu, door_listener (a host that passes a socket),
translating_host (a host that speaks telnet itself and translates CP437), super_server
(systemd-socket-activate on a socket already listening), guest (a QEMU guest on an ext4 image for
power cuts), power_cuts (a board in that guest: a cut, the boot after it, the check) and work (a
test's directory). Run its
users through python.bash, which picks a python that has pyte and puts the harness on the path."""
