#!/usr/bin/env python3
"""Generates a deterministic tree for the search and analysis benchmarks and
the peer-agreement suite: nested folders of small text files with mixed-case
names, some hidden folders and files, a few links, a few larger files, and the
word "needle" in varied case inside about one file in a hundred.

Usage: analysis_tree.py DIR FILES [--links]"""
import os
import random
import sys

WORDS = ("report invoice notes draft summary budget photo scan letter plan data log "
         "alpha beta gamma delta river stone cloud paper table lamp window garden").split()
EXTS = ["txt", "md", "c", "h", "json", "log", "pdf", "jpg", "dat", "csv"]


def text(rng, size):
    out = []
    n = 0
    while n < size:
        w = rng.choice(WORDS)
        out.append(w)
        n += len(w) + 1
    return " ".join(out)[:size]


def main():
    root, total = sys.argv[1], int(sys.argv[2])
    links = "--links" in sys.argv
    rng = random.Random(20261213)
    os.makedirs(root, exist_ok=True)
    folders = [root]
    made = 0
    while made < total:
        parent = rng.choice(folders[-200:] if rng.random() < 0.7 else folders)
        depth = parent.count("/") - root.count("/")
        if depth < 7 and rng.random() < 0.06:
            name = rng.choice(WORDS).capitalize() + "-" + str(len(folders))
            if rng.random() < 0.03:
                name = "." + name
            path = os.path.join(parent, name)
            os.makedirs(path, exist_ok=True)
            folders.append(path)
            continue
        name = "%s_%d.%s" % (rng.choice(WORDS), made, rng.choice(EXTS))
        if rng.random() < 0.3:
            name = name.upper() if rng.random() < 0.5 else name.capitalize()
        if rng.random() < 0.02:
            name = "." + name
        size = int(rng.expovariate(1 / 900))
        if rng.random() < 0.002:
            size = rng.randrange(300_000, 3_000_000)
        body = text(rng, size)
        if rng.random() < 0.01:
            at = rng.randrange(0, len(body) + 1)
            body = body[:at] + rng.choice(["needle", "NEEDLE", "Needle", "nEEdle"]) + body[at:]
        with open(os.path.join(parent, name), "w") as f:
            f.write(body)
        made += 1
    if links:
        for i in range(20):
            a = rng.choice(folders)
            b = rng.choice(folders)
            os.symlink(b, os.path.join(a, "link-%d" % i))


if __name__ == "__main__":
    main()
