"""A small Linux machine in QEMU for power cuts: the Debian kernel, an initramfs of busybox, the
built programs and the libraries they load, and an ext4 disk image attached with cache=none (what
the guest has flushed is on the image; what it has not is lost when the machine goes). No network:
the console is the only channel. Each boot runs one script from the disk (given on the kernel's
command line) and the machine ends by itself (power off, or a reset, which -no-reboot turns into
QEMU's end) or is killed by the host: the power cut.

The guest's init loads the kernel's modules for the disk and ext4, mounts the image at /mnt with
the options given, and runs /mnt/<script> with busybox's sh; what it prints reaches the host on
the console. The host reads the disk with debugfs once the machine is gone."""
import glob
import gzip
import os
import re
import shutil
import stat
import subprocess
import threading
import time

# The modules the guest needs for its disk and ext4 (ext4's checksums take crc32c); what they need
# in turn is loaded before them, in the order modules.dep gives.
WANTED_MODULES = ["virtio_pci", "virtio_blk", "crc32c_generic", "ext4"]
PROGRAMS = ["dusktrove", "TAPE", "reeltrove"]
# Loaded at run time (TAPE opens libarchive when it first reads a volume), so ldd does not list it.
LOADED_LATER = ["libarchive.so.13"]
BUSYBOX = "/bin/busybox"

INIT = """#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs run /run
for module in %(modules)s; do insmod /lib/modules/$module.ko || echo "GUEST NO MODULE $module"; done
for _ in $(seq 100); do [ -b /dev/vda ] && break; sleep 0.1; done
options=$(sed -n 's/.* rt.mount=\\([^ ]*\\).*/\\1/p' /proc/cmdline)
script=$(sed -n 's/.* rt.script=\\([^ ]*\\).*/\\1/p' /proc/cmdline)
if mount -t ext4 -o "$options" /dev/vda /mnt; then
  echo "GUEST MOUNTED"
  cd /mnt && sh "/mnt/$script"
  cd /
  umount /mnt && echo "GUEST UNMOUNTED"
else
  echo "GUEST NO DISK"
fi
poweroff -f
"""


def why_not_runnable():
    """Why this machine cannot run the guest, or None."""
    if not shutil.which("qemu-system-x86_64"):
        return "no qemu-system-x86_64 (Debian's qemu-system-x86)"
    if not kernel():
        return "no kernel in /boot (Debian's linux-image-amd64)"
    if not os.access(kernel(), os.R_OK):
        return f"the kernel {kernel()} cannot be read"
    if not os.path.exists(BUSYBOX) or b"statically linked" not in subprocess.run(
            ["file", "-L", BUSYBOX], capture_output=True).stdout:
        return "no static busybox (Debian's busybox-static)"
    for tool in ("mkfs.ext4", "debugfs", "ldd", "file"):
        if not shutil.which(tool):
            return f"no {tool}"
    try:
        kernel_modules()
    except (OSError, KeyError) as error:
        return f"the kernel's modules cannot be found: {error}"
    return None


def kernel():
    """The newest Debian kernel in /boot that has its modules."""
    kernels = sorted(glob.glob("/boot/vmlinuz-*"), key=os.path.getmtime)
    kernels = [k for k in kernels if os.path.isdir("/lib/modules/" + release(k))]
    return kernels[-1] if kernels else None


def release(kernel_path):
    return os.path.basename(kernel_path)[len("vmlinuz-"):]


def kernel_modules():
    """The paths of the wanted modules and what they need, each after what it needs."""
    base = f"/lib/modules/{release(kernel())}"
    needs = {}
    with open(f"{base}/modules.dep") as f:
        for line in f:
            module, _, wanted = line.partition(":")
            needs[module] = wanted.split()
    by_name = {re.sub(r"\.ko(\.\w+)?$", "", os.path.basename(m)): m for m in needs}
    order = []

    def add(module):
        for needed in needs[module]:
            add(needed)
        if module not in order:
            order.append(module)
    for name in WANTED_MODULES:
        add(by_name[name])
    return [f"{base}/{module}" for module in order]


def module_name(path):
    return re.sub(r"\.ko(\.\w+)?$", "", os.path.basename(path))


def module_bytes(path):
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".xz"):
        import lzma
        data = lzma.decompress(data)
    elif path.endswith(".zst"):
        data = subprocess.run(["zstd", "-dc", path], capture_output=True, check=True).stdout
    return data


def library_path(soname):
    """Where the dynamic loader finds a library by its name, as ldconfig lists it."""
    listing = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True).stdout
    match = re.search(rf"^\s*{re.escape(soname)} \(.*x86-64.*\) => (\S+)$", listing, re.M)
    return match.group(1) if match else None


def libraries(programs):
    """The shared libraries the programs load (as ldd resolves them, and those they open later),
    the loader among them."""
    found = set()
    later = [path for path in map(library_path, LOADED_LATER) if path]
    found.update(later)
    for program in programs + later:
        listing = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
        for line in listing.splitlines():
            match = re.search(r"(/\S+)", line.split("=>")[-1])
            if match and os.path.exists(match.group(1)):
                found.add(match.group(1))
    return sorted(found)


class Cpio:
    """An initramfs in the newc format the kernel unpacks."""

    def __init__(self):
        self.parts = []
        self.inode = 1
        self.directories = set()

    def _entry(self, name, mode, data=b""):
        header = "070701" + "".join(f"{value:08X}" for value in (
            self.inode, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(name) + 1, 0))
        self.inode += 1
        entry = header.encode() + name.encode() + b"\0"
        entry += b"\0" * (-len(entry) % 4)
        entry += data + b"\0" * (-len(data) % 4)
        self.parts.append(entry)

    def directory(self, name):
        name = name.strip("/")
        if not name or name in self.directories:
            return
        self.directory(os.path.dirname(name))
        self.directories.add(name)
        self._entry(name, stat.S_IFDIR | 0o755)

    def file(self, name, data, mode=0o755):
        name = name.strip("/")
        self.directory(os.path.dirname(name))
        self._entry(name, stat.S_IFREG | mode, data)

    def symlink(self, name, target):
        name = name.strip("/")
        self.directory(os.path.dirname(name))
        self._entry(name, stat.S_IFLNK | 0o777, target.encode())

    def bytes(self):
        self._entry("TRAILER!!!", 0)
        return b"".join(self.parts)


def build_initramfs(build, path):
    """The initramfs: busybox, init, the modules, the built programs in /bin and their libraries."""
    archive = Cpio()
    for directory in ("bin", "proc", "sys", "dev", "run", "mnt", "tmp", "lib/modules"):
        archive.directory(directory)
    with open(BUSYBOX, "rb") as f:
        archive.file("bin/busybox", f.read())
    modules = kernel_modules()
    archive.file("init", (INIT % {"modules": " ".join(module_name(m) for m in modules)}).encode())
    for module in modules:
        archive.file(f"lib/modules/{module_name(module)}.ko", module_bytes(module), 0o644)
    programs = [os.path.join(build, p) for p in PROGRAMS]
    for program in programs:
        with open(program, "rb") as f:
            archive.file("bin/" + os.path.basename(program), f.read())
    for library in libraries(programs):
        real = os.path.realpath(library)
        with open(real, "rb") as f:
            archive.file(real, f.read())
        if library != real:
            archive.symlink(library, real)
    # The loader is asked for under /lib64 too.
    for loader in glob.glob("/lib64/ld-linux-x86-64.so.2"):
        archive.symlink(loader, os.path.realpath(loader))
    with open(path, "wb") as f:
        f.write(gzip.compress(archive.bytes(), compresslevel=1))


def make_disk(image, contents, size_mib=64):
    """An ext4 image holding the directory contents at its root (mkfs.ext4 -d: no mount needed)."""
    subprocess.run(["mkfs.ext4", "-q", "-F", "-E", "root_owner=0:0", "-d", contents, image, f"{size_mib}M"],
                   check=True, capture_output=True)


def read_disk(image, directory, into):
    """The directory of the image, copied out with debugfs (the guest replayed the journal)."""
    os.makedirs(into, exist_ok=True)
    subprocess.run(["debugfs", "-R", f"rdump {directory} {into}", image], check=True, capture_output=True)
    return os.path.join(into, os.path.basename(directory))


class Boot:
    """One boot of the guest on the image, running the script; its console read as it comes."""

    def __init__(self, initramfs, image, script, mount_options="data=ordered", memory_mib=768, log=None):
        command_line = f"console=ttyS0 quiet panic=-1 rt.mount={mount_options} rt.script={script} end"
        self.process = subprocess.Popen(
            ["qemu-system-x86_64", "-machine", "q35,accel=tcg", "-cpu", "max", "-m", str(memory_mib),
             "-nographic", "-no-reboot", "-nic", "none", "-monitor", "none", "-serial", "stdio",
             "-kernel", kernel(), "-initrd", initramfs, "-append", command_line,
             "-drive", f"file={image},format=raw,if=virtio,cache=none"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.console = b""
        self.lock = threading.Condition()
        self.log = log
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            chunk = os.read(self.process.stdout.fileno(), 65536)
            with self.lock:
                if not chunk:
                    self.ended = True
                    self.lock.notify_all()
                    return
                self.console += chunk
                self.lock.notify_all()
            if self.log:
                self.log.write(chunk)
                self.log.flush()

    def wait_for(self, pattern, timeout):
        """Waits until the console holds the pattern (a regular expression of bytes) or the machine
        ends; returns the match or None. Reads before it checks: what came already counts."""
        deadline = time.monotonic() + timeout
        expression = re.compile(pattern)
        with self.lock:
            while True:
                match = expression.search(self.console)
                if match or getattr(self, "ended", False):
                    return match
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self.lock.wait(remaining)

    def cut(self):
        """The power cut: the machine is gone at once, its page cache with it."""
        self.process.kill()
        self.process.wait()
        self.reader.join()

    def wait_end(self, timeout):
        """Waits for the machine to end by itself; False (and the machine killed) after timeout."""
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.cut()
            return False
        self.reader.join()
        return True
