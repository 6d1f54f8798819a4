// The preview pane, the viewer, the views and the editor in Chromium against
// `tessel serve`: how a file is shown (by name, by content), the media
// fallback, archives, the selection summary, stepping, the hex pages, the
// editor's encoding and its question on closing, and framed pages whose
// scripts must not run.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { PNG } from './support';
import { tinyPdf } from './preview_fixtures';
import { at, clockedPage, idle, restart, rowOf, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;
let dir: string;
let steps: string;
let calls: string[] = [];
const consoleLines: string[] = [];

// Notes the commands a page calls.
const noteCalls = (p: Page) =>
  p.on('request', (r) => {
    const m = /\/call\/([a-z_]+)/.exec(r.url());
    if (m) calls.push(m[1]);
  });

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  page.on('console', (m) => consoleLines.push(m.text()));
  noteCalls(page);
  dir = join(rig.fx.root, 'preview');
  mkdirSync(join(dir, 'folder'), { recursive: true });
  writeFileSync(join(dir, 'report.pdf'), tinyPdf());
  writeFileSync(join(dir, 'notes.txt'), PNG);
  writeFileSync(join(dir, 'old.doc'), 'Just words in a file called doc.\n');
  writeFileSync(join(dir, 'broken.mp4'), Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 7919) % 251)));
  writeFileSync(join(dir, 'two.bin.txt'), Buffer.alloc(2048, 0));
  writeFileSync(join(dir, 'more.bin.txt'), Buffer.alloc(2049, 0));
  writeFileSync(join(dir, 'page.html'), '<p id="t">before</p><script>document.getElementById("t").textContent = "ran"</script>');
  writeFileSync(join(dir, 'big.log'), 'a log line that repeats\n'.repeat(900_000));
  writeFileSync(join(dir, 'u16.txt'), Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('hello', 'utf16le')]));
  writeFileSync(join(dir, 'data.json'), '{"a":[1,2],"b":{"c":true}}');
  const members = join(rig.fx.root, 'members');
  mkdirSync(members);
  for (let i = 0; i < 1000; i++) writeFileSync(join(members, `m${String(i).padStart(4, '0')}.txt`), 'xy');
  execFileSync('bsdtar', ['-a', '-cf', join(dir, 'many.zip'), '-C', members, '.']);
  steps = join(rig.fx.root, 'steps');
  mkdirSync(steps);
  for (const n of ['a.txt', 'b.txt', 'c.txt']) writeFileSync(join(steps, n), `file ${n}`);
});

const row = (name: string) => rowOf(page, name);
const body = () => page.locator('.preview .pv-body .view-body');

async function openDir(path: string, extra: Record<string, unknown> = {}): Promise<void> {
  await restart(page, at([path], extra));
  await idle(page);
}

/** Focuses a row by clicking it and waits for the pane's view of it. */
async function focus(name: string): Promise<void> {
  await row(name).click();
  await page.locator('.preview .pv-name', { hasText: name }).waitFor();
}

describe('preview pane', () => {
  it('shows a PDF by its name without asking the sniffer, drawn by pdf.js', async () => {
    await openDir(dir);
    await page.evaluate(() => {
      (window as any).__refused = [];
      document.addEventListener('securitypolicyviolation', (e) => (window as any).__refused.push(`${e.violatedDirective} ${e.blockedURI}`));
    });
    calls = [];
    await focus('report.pdf');
    const canvas = page.locator('.preview canvas.pdf-page');
    await canvas.waitFor();
    await page.waitForFunction(() => {
      const c = document.querySelector<HTMLCanvasElement>('.preview canvas.pdf-page');
      if (!c || c.width === 0) return false;
      const px = c.getContext('2d')!.getImageData(c.width / 2, c.height / 2, 1, 1).data;
      return px[2] > 200 && px[0] < 60;
    });
    expect(calls).not.toContain('sniff');
    // Under the served page's content security policy, with nothing refused,
    // and in pdf.js's own worker rather than on the page's thread.
    expect(await page.evaluate(() => (window as any).__refused)).toEqual([]);
    expect(consoleLines.filter((l) => /fake worker/i.test(l))).toEqual([]);
  });

  it('shows a picture saved as text as a picture, and a plain-text .doc with its note', async () => {
    await focus('notes.txt');
    await page.locator('.preview img.pv-image').waitFor();
    expect(calls).toContain('sniff');
    await focus('old.doc');
    await page.locator('.preview .text-block', { hasText: 'Just words' }).waitFor();
    expect(await page.locator('.preview .view-note').textContent()).toBe(
      "Old Word files use a binary format Tessel can't read. To see it properly: Microsoft Word or LibreOffice Writer.",
    );
  });

  it('turns a video the engine cannot decode into the can\'t-show panel without "Show bytes"', async () => {
    await focus('broken.mp4');
    const panel = page.locator('.preview .cant-show');
    await panel.waitFor();
    expect(await panel.locator('.cant-why').textContent()).toBe("This file uses a format or codec the built-in player can't decode.");
    expect(await panel.locator('.cant-needs b').textContent()).toBe('VLC media player');
    expect(await panel.locator('button').allTextContents()).toEqual(['Open in default app', 'Open with…']);
  });

  it('counts every member of an archive and lists 300', async () => {
    await focus('many.zip');
    await page.locator('.preview .archive-summary').waitFor();
    expect(await page.locator('.preview .archive-summary').textContent()).toBe('1,000 files, 2.0 KB unpacked');
    expect(await page.locator('.preview .archive-list li').count()).toBe(300);
    expect(await page.locator('.preview .browse-inside').textContent()).toBe('Browse inside');
  });

  it('shows the first part of a 20 MB log', async () => {
    await focus('big.log');
    const meta = page.locator('.preview .view-meta');
    await meta.waitFor();
    await page.waitForFunction(() => (document.querySelector('.preview .view-meta')?.textContent ?? '') !== '');
    expect(await meta.textContent()).toMatch(/^UTF-8 · showing the first 192 KB of 2\d MB$/);
  });

  it('pages the hex view by 2048 bytes: 128 lines and no "Load more", then 2049 bytes', async () => {
    // The pane's hex view (as a binary text file gets it), mounted on its own.
    const mount = (name: string) =>
      page.evaluate(
        ([path, n]) => {
          document.querySelector('#hex-probe')?.remove();
          const host = document.createElement('div');
          host.id = 'hex-probe';
          host.append((window as any).tessel.views.renderView({ name: n, path, ext: 'txt' }, 'hex', false));
          document.body.append(host);
        },
        [join(dir, name), name] as const,
      );
    const hex = page.locator('#hex-probe .hex-block');
    const more = page.locator('#hex-probe .hex-more');
    await mount('two.bin.txt');
    await page.waitForFunction(() => (document.querySelector('#hex-probe .hex-block')?.textContent ?? '') !== '');
    expect((await hex.textContent())!.split('\n')).toHaveLength(128);
    expect(await more.isHidden()).toBe(true);
    await mount('more.bin.txt');
    await more.waitFor({ state: 'visible' });
    expect((await hex.textContent())!.split('\n')).toHaveLength(128);
    calls = [];
    await more.click();
    await page.waitForFunction(() => document.querySelector('#hex-probe .hex-block')!.textContent!.split('\n').length === 129);
    expect((await hex.textContent())!.split('\n')[128]).toBe('00000800  00' + ' '.repeat(47 - 2) + '  ·');
    expect(await more.isHidden()).toBe(true);
    expect(calls).toEqual(['read_hex']);
    await page.evaluate(() => document.querySelector('#hex-probe')?.remove());
  });

  it('shows bytes the sniffer does not know in the can\'t-show panel, whose "Show bytes" opens the viewer in Hex', async () => {
    await focus('two.bin.txt');
    const panel = page.locator('.preview .cant-show');
    await panel.waitFor();
    await panel.locator('button', { hasText: 'Show bytes' }).click();
    await page.locator('.viewer-stage .hex-block').waitFor();
    expect(await page.locator('.viewer-modes .mode.on').textContent()).toBe('Hex');
    await page.keyboard.press('Escape');
  });

  it('frames a web page without running its scripts', async () => {
    await focus('page.html');
    const frame = page.locator('.preview iframe.pv-frame');
    await frame.waitFor();
    expect(await frame.getAttribute('sandbox')).toBe('allow-same-origin');
    const inner = page.frameLocator('.preview iframe.pv-frame').locator('#t');
    await inner.waitFor();
    await page.waitForTimeout(200);
    expect(await inner.textContent()).toBe('before');
  });

  it('contacts no other host for what a previewed page refers to', async () => {
    // Another origin on this machine stands in for a remote host; it counts
    // every request that reaches it.
    const asked: string[] = [];
    const remote: Server = createServer((req, res) => {
      asked.push(req.url ?? '');
      res.end('x');
    });
    await new Promise<void>((r) => remote.listen(0, '127.0.0.1', r));
    const far = `http://127.0.0.1:${(remote.address() as AddressInfo).port}`;
    try {
      writeFileSync(
        join(dir, 'remote.html'),
        `<link rel="stylesheet" href="${far}/style.css"><p id="t">here</p>` +
          `<img src="${far}/img.png"><iframe src="${far}/frame.html"></iframe><object data="${far}/obj"></object>` +
          `<video src="${far}/clip.mp4" autoplay></video><audio src="${far}/a.mp3" autoplay></audio>` +
          `<div style="width:9px;height:9px;background:url(${far}/bg.png)"></div>` +
          `<style>@font-face{font-family:f;src:url(${far}/f.woff)} p{font-family:f}</style>`,
      );
      await openDir(dir);
      await focus('remote.html');
      const inner = page.frameLocator('.preview iframe.pv-frame').locator('#t');
      await inner.waitFor();
      // The page itself is shown, and is given time to ask for what it names.
      expect(await inner.textContent()).toBe('here');
      await page.waitForTimeout(800);
      // No request reaches it. (Chromium may still open a bare connection
      // for a frame before refusing it, and sends nothing on it.)
      expect(asked).toEqual([]);
    } finally {
      remote.closeAllConnections();
      await new Promise((r) => remote.close(r));
    }
  });

  it('sums a selection of a file and a folder', async () => {
    await openDir(dir);
    await row('two.bin.txt').click();
    await row('folder').click({ modifiers: ['Control'] });
    const multi = page.locator('.preview .pv-multi');
    await multi.waitFor();
    expect(await multi.locator('h3').textContent()).toBe('2 items selected');
    expect(await multi.locator('p').textContent()).toBe('2.0 KB in files + 1 folder');
  });

  // On a page of its own on a paused clock: the pane's wait before it reads
  // passes when the test moves the clock.
  async function onPausedClock(run: () => Promise<void>): Promise<void> {
    const main = page;
    page = await clockedPage(main);
    noteCalls(page);
    try {
      await run();
    } finally {
      await page.close();
      page = main;
    }
  }

  it('reads only the file the focus rests on', async () => {
    await onPausedClock(async () => {
      await openDir(steps);
      await page.clock.pauseAt(Date.now() + 60_000);
      await row('a.txt').click();
      await page.clock.runFor(1000);
      await page.locator('.preview .text-block', { hasText: 'file a.txt' }).waitFor();
      calls = [];
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.clock.runFor(1000);
      await page.locator('.preview .text-block', { hasText: 'file c.txt' }).waitFor();
      expect(calls.filter((c) => c === 'read_text' || c === 'sniff')).toEqual(['sniff', 'read_text']);
    });
  });

  it('asks the backend nothing for the pane while the pane is off, and Alt+P brings it back', async () => {
    await onPausedClock(async () => {
      await openDir(steps, { preview: false });
      await page.clock.pauseAt(Date.now() + 60_000);
      expect(await page.locator('.preview').isHidden()).toBe(true);
      expect(await page.locator('.preview-btn').getAttribute('title')).toBe('Preview pane (Alt+P)');
      calls = [];
      await row('a.txt').click();
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.clock.runFor(1000);
      // A call of its own after the clock moved: any read asked for before
      // it would be noted before it. (The sidebar's own refreshes of the
      // drives and places may come on the moved clock; they are not the pane's.)
      await page.evaluate(() => (window as any).tessel.callBackend('places', {}));
      expect(calls).toContain('places');
      expect(calls.filter((c) => c !== 'drives' && c !== 'places')).toEqual([]);
      await page.keyboard.press('Alt+P');
      await page.clock.runFor(1000);
      await page.locator('.preview .text-block', { hasText: 'file c.txt' }).waitFor();
      expect(calls).toContain('read_text');
    });
  });
});

describe('viewer', () => {
  it('opens on Space, steps with wrapping and keeps the Hex mode', async () => {
    await openDir(steps);
    await row('c.txt').click();
    await page.keyboard.press('Space');
    const title = page.locator('.viewer-title');
    await title.waitFor();
    expect(await title.locator('b').textContent()).toBe('c.txt');
    expect(await title.locator('.dim').textContent()).toMatch(/ · 3 of 3$/);
    await page.locator('.viewer-modes .mode', { hasText: 'Hex' }).click();
    await page.locator('.viewer-stage .hex-block').waitFor();
    await page.keyboard.press('ArrowRight');
    expect(await title.locator('b').textContent()).toBe('a.txt');
    await page.waitForFunction(() => (document.querySelector('.viewer-stage .hex-block')?.textContent ?? '').includes('file a.txt'));
    expect(await page.locator('.viewer-modes .mode.on').textContent()).toBe('Hex');
    await page.keyboard.press('ArrowLeft');
    expect(await title.locator('b').textContent()).toBe('c.txt');
    await page.keyboard.press('F3');
    expect(await page.locator('.viewer').count()).toBe(0);
  });

  it('indents JSON in the viewer', async () => {
    await openDir(dir);
    await row('data.json').click();
    await page.keyboard.press('F3');
    const text = page.locator('.viewer-stage .text-block');
    await page.waitForFunction(() => (document.querySelector('.viewer-stage .text-block')?.textContent ?? '') !== '');
    expect(await text.textContent()).toBe('{\n  "a": [\n    1,\n    2\n  ],\n  "b": {\n    "c": true\n  }\n}');
    await page.keyboard.press('Escape');
  });
});

describe('editor', () => {
  it('saves UTF-16 LE with its mark and asks "Save changes?" on close, where Cancel goes back to the text', async () => {
    await openDir(dir);
    await row('u16.txt').click();
    await page.keyboard.press('F4');
    const area = page.locator('.editor-area');
    await area.waitFor();
    expect(await page.locator('.editor-status').textContent()).toBe('UTF-16 LE · Ctrl+S saves');
    await area.press('End');
    await area.pressSequentially(' world');
    expect(await page.locator('.editor-status').textContent()).toBe('UTF-16 LE · unsaved changes');
    await area.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.editor-status')?.textContent === 'UTF-16 LE · saved');
    const bytes = readFileSync(join(dir, 'u16.txt'));
    expect([...bytes.subarray(0, 2)]).toEqual([0xff, 0xfe]);
    expect(bytes.subarray(2).toString('utf16le')).toBe('hello world');

    // An edit then Escape: the question, with Save first in line for Enter.
    await area.pressSequentially('!');
    await page.keyboard.press('Escape');
    const question = page.locator('.dialog', { hasText: 'Save changes?' });
    await question.waitFor();
    expect(await question.locator('p').textContent()).toBe('u16.txt has unsaved changes.');
    expect(await question.locator('.dlg-foot button').allTextContents()).toEqual(["Don't save", 'Cancel', 'Save']);
    expect(await question.locator('.dlg-foot .btn.primary').textContent()).toBe('Save');
    // Cancel, the close button's way or Escape: back to the text, nothing lost.
    for (const leave of [() => question.locator('button', { hasText: 'Cancel' }).click(), () => page.keyboard.press('Escape')]) {
      await leave();
      await question.waitFor({ state: 'detached' });
      expect(await area.inputValue()).toBe('hello world!');
      expect(await page.evaluate(() => document.activeElement?.classList.contains('editor-area'))).toBe(true);
      await page.locator('.editor-dialog .icon-btn[aria-label="Close"]').click();
      await question.waitFor();
    }
    // Save saves, then closes.
    await question.locator('button', { hasText: /^Save$/ }).click();
    await area.waitFor({ state: 'detached' });
    expect(readFileSync(join(dir, 'u16.txt')).subarray(2).toString('utf16le')).toBe('hello world!');
    // Don't save closes and leaves the file as it was.
    await row('u16.txt').click();
    await page.keyboard.press('F4');
    await area.waitFor();
    await area.press('End');
    await area.pressSequentially('?');
    await page.keyboard.press('Escape');
    await question.locator('button', { hasText: "Don't save" }).click();
    await area.waitFor({ state: 'detached' });
    expect(readFileSync(join(dir, 'u16.txt')).subarray(2).toString('utf16le')).toBe('hello world!');
  });
});
