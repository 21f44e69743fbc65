#!/usr/bin/env python3
"""A tar volume for the tape benchmark (bench/tape_restore.sh): COUNT members named files/fN.bin,
every one SMALL bytes but the 100th from the end, which is MEMBER_KIB KiB; all of text-like data
(so that gzip shrinks it as it does real files) from a pool of words, taken at varying offsets.
The same arguments give the same volume.
Usage: python3 bench/text_volume.py FILE COUNT SMALL MEMBER_KIB"""
import io
import random
import sys
import tarfile


def main(path, count, small, member_kib):
    rng = random.Random(12)
    words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9))) for _ in range(5000)]
    pool = (' '.join(rng.choice(words) + ('\n' if rng.random() < 0.1 else '') for _ in range(1500000))).encode()
    big = member_kib * 1024
    with tarfile.open(path, 'w', format=tarfile.USTAR_FORMAT) as tar:
        for i in range(1, count + 1):
            size = big if (small == big or i == count - 99) else small
            start = rng.randrange(0, len(pool) - size)
            info = tarfile.TarInfo('files/f%d.bin' % i)
            info.size, info.mtime, info.mode = size, 1700000000, 0o644
            tar.addfile(info, io.BytesIO(pool[start:start + size]))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__.splitlines()[-1])
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
