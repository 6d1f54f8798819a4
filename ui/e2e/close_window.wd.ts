// Closing the real window under Xvfb while a job runs: the window's close
// (the WM_DELETE_WINDOW message a window manager sends for the close
// button) asks the page first. "Keep working" keeps the window and the job;
// "Stop and close" cancels the job and closes, leaving no partial file.
import { execFileSync } from 'node:child_process';
import { closeSync, ftruncateSync, mkdirSync, openSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeFixture, type Fixture } from './support';
import { closeWindow, openWindow, type Driver, type Session } from './webdriver';

// Sends WM_DELETE_WINDOW to every visible window of the display, as a
// window manager does when its close button is pressed.
const SEND_DELETE = `
import ctypes, sys
x = ctypes.cdll.LoadLibrary('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class Message(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('l', ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [('xclient', Message), ('pad', ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
for w in sys.argv[1:]:
    e = Event()
    e.xclient.type = 33
    e.xclient.window = int(w)
    e.xclient.message_type = x.XInternAtom(d, b'WM_PROTOCOLS', 0)
    e.xclient.format = 32
    e.xclient.l[0] = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
    x.XSendEvent(d, int(w), 0, 0, ctypes.byref(e))
x.XFlush(d)
`;

function pressClose(): void {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '.*'], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  execFileSync('python3', ['-c', SEND_DELETE, ...ids]);
}

let fx: Fixture;
let driver: Driver;
let s: Session;
let dest: string;

beforeAll(async () => {
  fx = makeFixture();
  dest = join(fx.root, 'dest');
  mkdirSync(dest);
  // A sparse source: big to copy, nothing on disk.
  const fd = openSync(join(fx.folder, 'big.bin'), 'w');
  ftruncateSync(fd, 8 * 1024 ** 3);
  closeSync(fd);
  ({ driver, s } = await openWindow(fx.env, fx.folder));
});

afterAll(async () => {
  await closeWindow(driver, s);
  fx?.cleanup();
});

describe('closing the window with a job in progress', () => {
  it('asks first; "Keep working" keeps it, "Stop and close" stops the job and leaves no partial file', async () => {
    await s.execute("for (const b of document.querySelectorAll('.dlg-close')) b.click();");
    await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       const t = window.tessel;
       t.backend.queue({ kind: 'copy', sources: [arguments[0]], dest: arguments[1], label: 'Copy big.bin' })
         .then((id) => t.backend.pauseJob(id).then(() => done(id)));`,
      [join(fx.folder, 'big.bin'), dest],
    );
    await s.waitFor("return [...document.querySelectorAll('.job.running .job-status')].some((e) => e.textContent === 'Paused')", 20000);

    pressClose();
    await s.waitFor("return document.querySelector('[role=dialog] p')?.textContent === '1 job is still running. Stop it and close?'");
    await s.execute("[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Keep working').click()");
    await s.waitFor("return document.querySelector('[role=dialog]') === null");
    expect(await s.execute("return document.querySelectorAll('.job.running').length")).toBe(1);

    pressClose();
    await s.waitFor("return document.querySelector('[role=dialog] p') !== null");
    await s.execute("[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Stop and close').click()").catch(() => null);
    // The window goes, and the process with it; nothing of the copy stays.
    const end = Date.now() + 20000;
    let gone = false;
    while (!gone && Date.now() < end) {
      gone = await s.execute('return 1').then(() => false, () => true);
      if (!gone) await new Promise((r) => setTimeout(r, 200));
    }
    expect(gone).toBe(true);
    expect(readdirSync(dest)).toEqual([]);
  }, 90_000);
});
