#!/usr/bin/env python3
"""Search and analysis results against well-known tools on a generated tree:
name matches vs find, content matches vs grep, folder sizes vs find's sizes,
digests vs the *sum tools and rhash, comparison vs diff -rq.

Usage: analysis_peers_test.py TESSEL TREE WORK
TREE is made by bench/cases/analysis_tree.py (with --links); WORK is a folder
the tests may write in. Each check prints "ok" or "FAIL"; a test that stops
on an exception counts as one failure and the others still run. Last line:
"N passed, N failed"."""
import json
import os
import subprocess
import sys
import traceback

passed = failed = 0


def check(name, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print("ok  ", name)
    else:
        failed += 1
        print("FAIL", name, detail[:2000])


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True, check=False).stdout


def call(bin, command, args):
    """The JSON answer of `tessel call COMMAND ARGS`."""
    return json.loads(run(bin, "call", command, json.dumps(args)))


def search(bin, root, opts):
    """The result paths of one search, and its final event's payload."""
    opts.setdefault("max_results", 10**9)
    out = run(bin, "call", "search_start", json.dumps({"root": root, "opts": opts}))
    paths, final = [], None
    for line in out.splitlines()[1:]:
        p = json.loads(line)["payload"]
        paths += [e["path"] for e in p["entries"]]
        if p["done"]:
            final = p
    return paths, final


def lines_set(text):
    return set(l for l in text.splitlines() if l)


def differences(got, want):
    return f"extra {set(got) - want} missing {want - set(got)}"


def test_name_search(bin, tree, work):
    # Hidden entries included, then pruned with everything below them.
    for pattern, find_pat in [("*report*.TXT", "*report*.txt"), ("invoice", "*invoice*"), ("*_1?.c", "*_1?.c")]:
        got, final = search(bin, tree, {"name": pattern, "hidden": True})
        want = lines_set(run("find", tree, "-mindepth", "1", "-iname", find_pat))
        check(f"name {pattern!r} vs find -iname", set(got) == want and final["found"] == len(got),
              differences(got, want))
        got, _ = search(bin, tree, {"name": pattern})
        want = lines_set(run("find", tree, "-mindepth", "1", "-name", ".*", "-prune", "-o", "-iname", find_pat, "-print"))
        check(f"name {pattern!r} without hidden vs find -prune", set(got) == want, differences(got, want))


def test_content_search(bin, tree, work):
    # Every file of the tree is below the content search's 64 MiB per file.
    for text in ["needle", "NEEDLE", "budget plan"]:
        got, _ = search(bin, tree, {"name": "", "content": text, "hidden": True})
        want = lines_set(run("grep", "-rilF", "--", text, tree))
        check(f"content {text!r} vs grep -rilF", set(got) == want and len(want) > 0, differences(got, want))


def test_folder_size(bin, tree, work):
    subs = sorted(os.path.join(tree, d) for d in os.listdir(tree) if os.path.isdir(os.path.join(tree, d)))[:3]
    for sub in [tree] + subs:
        got = call(bin, "folder_size", {"path": sub})
        sizes = [int(s) for s in run("find", sub, "-mindepth", "1", "!", "-type", "d", "-printf", "%s\\n").split()]
        dirs = len(run("find", sub, "-mindepth", "1", "-type", "d").split("\n")) - 1
        want = {"bytes": sum(sizes), "files": len(sizes), "dirs": dirs}
        check(f"folder_size {os.path.basename(sub)} vs find -printf %s", got == want, f"{got} vs {want}")


def test_checksums(bin, tree, work):
    # From empty to several of the reader's 1 MiB pieces, past the 4 MiB from
    # which the digests are split over two threads.
    samples = {"empty": b"", "crc-leading-zero": b"x31", "one-mib": bytes(range(256)) * 4096,
               "five-mib-and-a-bit": os.urandom(5 * 1048576 + 7)}
    for name, data in samples.items():
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        got = call(bin, "checksums", {"path": path})
        want = {tool.replace("sum", ""): run("/usr/bin/" + tool, path).split()[0]
                for tool in ["md5sum", "sha1sum", "sha256sum", "sha512sum"]}
        want["crc32"] = run("rhash", "--crc32", "--simple", path).split()[0].lower()
        want["size"] = len(data)
        check(f"checksums {name} vs md5sum/sha*sum/rhash", got == want, f"{got} vs {want}")


def changed_copies(tree, work):
    """Two copies of the tree with times kept, the right one then changed:
    files removed, files of the same size with other bytes and a newer time,
    files only newer, and one new file."""
    left, right = os.path.join(work, "L"), os.path.join(work, "R")
    subprocess.run(["cp", "-a", tree, left], check=True)
    subprocess.run(["cp", "-a", tree, right], check=True)
    files = sorted(os.path.join(dp, f)[len(right) + 1:] for dp, dn, fn in os.walk(right) for f in fn
                   if not os.path.islink(os.path.join(dp, f)))
    for i, rel in enumerate(files[::37]):
        p = os.path.join(right, rel)
        if i % 3 == 0:
            os.remove(p)                                   # left only
        elif i % 3 == 1:
            with open(p, "r+b") as f:                      # same size, other bytes, newer
                b = f.read(1)
                if b:
                    f.seek(0)
                    f.write(bytes([b[0] ^ 1]))
            os.utime(p, (os.stat(p).st_mtime + 3600,) * 2)
        else:
            os.utime(p, (os.stat(p).st_mtime + 3600,) * 2)  # same bytes, newer: "same" by content
    with open(os.path.join(right, "new-on-the-right.txt"), "w") as f:
        f.write("x")
    return left, right


def diff_rq(left, right):
    """diff -rq's differing files and one-sided entries, as relative paths."""
    differ, only = set(), set()
    for line in run("diff", "-rq", "--no-dereference", left, right).splitlines():
        if line.startswith("Files "):
            a = line[len("Files "):line.index(" and ")]
            differ.add(os.path.relpath(a, left))
        elif line.startswith("Only in "):
            folder, name = line[len("Only in "):].split(": ", 1)
            base = left if folder.startswith(left) else right
            only.add(os.path.relpath(os.path.join(folder, name), base))
    return differ, only


def test_compare(bin, tree, work):
    left, right = changed_copies(tree, work)
    rows = call(bin, "compare_dirs", {"left": left, "right": right, "recursive": True, "byContent": True})
    rels = [r["rel"] for r in rows]
    check("compare_dirs rows sorted by bytes", rels == sorted(rels, key=lambda s: s.encode()))
    want_differ, want_only = diff_rq(left, right)
    by_rel = {r["rel"]: r for r in rows}
    got_differ = {r["rel"] for r in rows if r["status"] in ("left_newer", "right_newer", "different")
                  and r["left_size"] is not None and r["right_size"] is not None}

    # diff names a one-sided folder once; the rows also list what is inside it.
    def parent_on_both(rel):
        parent = os.path.dirname(rel)
        return parent == "" or by_rel[parent]["status"] not in ("left_only", "right_only")

    got_only = {r["rel"] for r in rows if r["status"] in ("left_only", "right_only") and parent_on_both(r["rel"])}
    check("compare_dirs differing files vs diff -rq", got_differ == want_differ and len(want_differ) > 0,
          f"extra {got_differ - want_differ} missing {want_differ - got_differ}")
    check("compare_dirs one-sided entries vs diff -rq", got_only == want_only,
          f"extra {got_only - want_only} missing {want_only - got_only}")


TESTS = [test_name_search, test_content_search, test_folder_size, test_checksums, test_compare]


def main(argv):
    global failed
    bin, tree, work = argv[1:4]
    for test in TESTS:
        try:
            test(bin, tree, work)
        except Exception:
            failed += 1
            print("FAIL", test.__name__, "stopped:", traceback.format_exc(limit=3)[-2000:])
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
