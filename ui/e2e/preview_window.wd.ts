// The preview in the real desktop window under Xvfb: a PDF drawn by pdf.js
// under the window's content security policy, a picture from the asset
// scheme, and a short sound that plays through the loopback media route.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeFixture, type Fixture } from './support';
import { tinyPdf, toneWav } from './preview_fixtures';
import { closeWindow, openWindow, type Driver, type Session } from './webdriver';

let fx: Fixture;
let driver: Driver;
let s: Session;

beforeAll(async () => {
  fx = makeFixture();
  writeFileSync(join(fx.folder, 'report.pdf'), tinyPdf());
  writeFileSync(join(fx.folder, 'tone.wav'), toneWav(3));
  ({ driver, s } = await openWindow(fx.env, fx.folder));
  // The first start's welcome: closed, so that clicks reach the page.
  await s.waitFor("return document.querySelector('.welcome') !== null");
  await s.execute("document.querySelector('.dialog .dlg-foot .btn.primary').click()");
});

afterAll(async () => {
  await closeWindow(driver, s);
  fx?.cleanup();
});

const focus = (name: string) => s.clickRow(name);

describe('the preview in the desktop window', () => {
  it('draws a PDF with pdf.js', async () => {
    await s.execute(
      `window.__refused = [];
       document.addEventListener('securitypolicyviolation', (e) => window.__refused.push(e.violatedDirective + ' ' + e.blockedURI));`,
    );
    expect(await focus('report.pdf')).toBe(true);
    // The middle of the page is the blue square.
    const px = await s.waitFor(
      `const c = document.querySelector('.preview canvas.pdf-page');
       if (!c || c.width === 0) return null;
       const d = c.getContext('2d').getImageData(c.width / 2, c.height / 2, 1, 1).data;
       return d[2] > 200 && d[0] < 60 ? [...d] : null;`,
      20000,
    );
    expect(px[2]).toBeGreaterThan(200);
    // Under the window's content security policy, with nothing refused.
    expect(await s.execute('return window.__refused')).toEqual([]);
  });

  it('shows a picture from the asset scheme', async () => {
    expect(await focus('dot.png')).toBe(true);
    const size = await s.waitFor(
      `const i = document.querySelector('.preview img.pv-image');
       return i && i.complete && i.naturalWidth > 0 ? [i.naturalWidth, i.naturalHeight] : null;`,
    );
    expect(size).toEqual([1, 1]);
  });

  it('plays a short sound', async () => {
    expect(await focus('tone.wav')).toBe(true);
    await s.waitFor("return document.querySelector('.preview audio.pv-audio') !== null");
    // The engine plays only on a user's gesture: a real click on the play
    // button at the left end of the controls.
    const found = await s.send('POST', '/element', { using: 'css selector', value: '.preview audio.pv-audio' });
    const id = Object.values(found as Record<string, string>)[0];
    const rect = await s.send('GET', `/element/${id}/rect`);
    const origin = { 'element-6066-11e4-a52e-4f735466cecf': id };
    const x = -Math.floor(rect.width / 2) + 16;
    await s.send('POST', '/actions', {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [
            { type: 'pointerMove', origin, x, y: 0 },
            { type: 'pointerDown', button: 0 },
            { type: 'pointerUp', button: 0 },
          ],
        },
      ],
    });
    const at = await s.waitFor(
      `const a = document.querySelector('.preview audio.pv-audio');
       if (window.__playError) return 'error: ' + window.__playError;
       if (a.error) return 'error: ' + a.error.code;
       window.__seen = [a.paused, a.readyState, a.networkState, a.currentTime, a.duration, a.src];
       return a.currentTime > 0.3 ? a.currentTime : null;`,
      15000,
    ).catch(async (e) => {
      console.log('audio state', await s.execute('return window.__seen'));
      throw e;
    }
    );
    expect(at).toBeTypeOf("number");
  });
});

describe('thumbnails', () => {
  it('come through asset: with validators, 304 while unchanged', async () => {
    const file = join(fx.folder, 'dot.png');
    const answer = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       const url = window.tessel.assetUrl(arguments[0]);
       (async () => {
         const first = await fetch(url, { cache: 'no-store' });
         const tag = first.headers.get('etag');
         const lm = first.headers.get('last-modified');
         const again = await fetch(url, { cache: 'no-store', headers: { 'If-None-Match': tag } });
         const since = await fetch(url, { cache: 'no-store', headers: { 'If-Modified-Since': lm } });
         done({ status: first.status, cc: first.headers.get('cache-control'), tag, lm, again: again.status, since: since.status });
       })().catch((e) => done(String(e)));`,
      [file],
    );
    expect(answer).toMatchObject({ status: 200, cc: 'no-cache', again: 304, since: 304 });
    expect(answer.tag).toMatch(/^".+"$/);
    expect(answer.lm).toMatch(/ GMT$/);
  });
});
