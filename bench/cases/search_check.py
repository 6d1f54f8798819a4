#!/usr/bin/env python3
"""Checks that a search gives exactly the peer's results: runs
`tessel call search_start QUERY` and the peer command, and compares the
sorted result paths (count and paths). Names that are not UTF-8 are compared
the way Tessel reports them (each bad byte as U+FFFD).
Usage: search_check.py LABEL TESSEL QUERY -- PEER ARG..."""
import json
import subprocess
import sys

label, tessel, query = sys.argv[1], sys.argv[2], sys.argv[3]
peer = sys.argv[sys.argv.index("--") + 1:]

ours = []
out = subprocess.run([tessel, "call", "search_start", query], capture_output=True, check=True).stdout
for line in out.decode("utf-8").splitlines():
    record = json.loads(line)
    if isinstance(record, dict) and record.get("event") == "search":
        ours.extend(e["path"] for e in record["payload"]["entries"])

theirs = subprocess.run(peer, capture_output=True, check=True).stdout
theirs = [p.rstrip("/") for p in theirs.decode("utf-8", errors="replace").splitlines() if p]

ours.sort()
theirs.sort()
if ours == theirs:
    print(f"{label}: results identical to {peer[0]} ({len(ours)} paths)")
else:
    only_ours = sorted(set(ours) - set(theirs))[:3]
    only_theirs = sorted(set(theirs) - set(ours))[:3]
    print(f"{label}: results DIFFER from {peer[0]}: {len(ours)} vs {len(theirs)} paths; "
          f"only tessel {only_ours}, only {peer[0]} {only_theirs}")
