#!/usr/bin/env python3
"""Prints Tessel's ratio against each peer from a hyperfine export (Tessel
first, then the peers in the order named). Wall time is what the user waits;
CPU time (user + system) is the work done, the steadier figure on a busy
shared machine. Usage: analysis_ratio.py JSON LABEL PEER..."""
import json
import sys

path, label, peers = sys.argv[1], sys.argv[2], sys.argv[3:]
r = json.load(open(path))["results"]
t = r[0]
t_cpu = t["user"] + t["system"]
for peer_name, p in zip(peers, r[1:]):
    p_cpu = p["user"] + p["system"]
    print(f"{label}: tessel {t['mean']*1000:.1f} ms, {peer_name} {p['mean']*1000:.1f} ms, "
          f"ratio tessel/peer = {t['mean']/p['mean']:.2f} (cpu {t_cpu*1000:.0f} vs {p_cpu*1000:.0f} ms, "
          f"ratio {t_cpu/p_cpu:.2f})")
