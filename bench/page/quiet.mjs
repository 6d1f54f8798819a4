// Waits until the machine is quiet: a window or browser just started keeps
// both cores busy for seconds (compiling its shaders, first drawing), and a
// navigation timed meanwhile measures that rather than the page.
import { readFileSync } from 'node:fs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function cpuTimes() {
  const fields = readFileSync('/proc/stat', 'utf8').split('\n')[0].trim().split(/\s+/).slice(1).map(Number);
  const idle = fields[3] + (fields[4] ?? 0);
  return { idle, total: fields.reduce((a, b) => a + b, 0) };
}

/** Resolves once a half second passes with the cores at least `idleShare` idle, or after `limitMs`. */
export async function waitForQuiet({ idleShare = 0.9, limitMs = 20000 } = {}) {
  const end = Date.now() + limitMs;
  let before = cpuTimes();
  while (Date.now() < end) {
    await sleep(500);
    const now = cpuTimes();
    const total = now.total - before.total;
    if (total > 0 && (now.idle - before.idle) / total >= idleShare) return true;
    before = now;
  }
  return false;
}
