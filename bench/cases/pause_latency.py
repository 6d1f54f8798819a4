#!/usr/bin/env python3
"""Pause latency: how long a running copy takes to stop after pause_job.

Drives `tessel rpc` on a copy of a big file: once bytes move, it sends
pause_job and times the way to the job's "paused" event (the job stops at
its next check point, between two 1 MiB blocks), then resumes and waits
for the copy to move on before the next try. Prints the median and the
worst of the tries, all in the middle of the one file.

    pause_latency.py TESSEL SOURCE_FILE DEST_FOLDER [TRIES]
"""
import json
import statistics
import subprocess
import sys
import time


def main() -> None:
    bin_, source, dest = sys.argv[1:4]
    tries = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    rpc = subprocess.Popen([bin_, "rpc"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(obj: dict) -> None:
        rpc.stdin.write(json.dumps(obj) + "\n")
        rpc.stdin.flush()

    def events():
        for line in rpc.stdout:
            msg = json.loads(line)
            if msg.get("event") == "job":
                yield msg["payload"]

    spec = {"kind": "copy", "sources": [source], "dest": dest}
    send({"id": 1, "cmd": "queue_job", "args": {"spec": spec}})
    stream = events()
    times = []
    job = None
    last_done = 0
    for e in stream:
        job = e["id"]
        if e["state"] in ("done", "error", "cancelled"):
            break
        if e["state"] != "running" or e.get("phase") or e["done"] <= last_done:
            continue
        if len(times) >= tries:
            continue
        last_done = e["done"]
        asked = time.perf_counter()
        send({"id": 2, "cmd": "pause_job", "args": {"id": job}})
        for p in stream:
            if p.get("phase") == "paused":
                times.append((time.perf_counter() - asked) * 1000)
                last_done = p["done"]
                break
        send({"id": 3, "cmd": "resume_job", "args": {"id": job}})
    rpc.stdin.close()
    rpc.wait()
    if not times:
        print("pause latency: no try landed while the copy ran")
        return
    print(f"pause latency over {len(times)} tries: median {statistics.median(times):.1f} ms, worst {max(times):.1f} ms")


if __name__ == "__main__":
    main()
