// The preview in the real desktop window under Xvfb: a PDF drawn by pdf.js
// under the window's content security policy, a picture from the asset
// scheme, and a short sound that plays through the loopback media route.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeFixture, TESSEL, type Fixture } from './support';
import { tinyPdf, toneWav } from './preview_fixtures';
import { Driver, type Session } from './webdriver';

let fx: Fixture;
let driver: Driver;
let s: Session;

beforeAll(async () => {
  fx = makeFixture();
  writeFileSync(join(fx.folder, 'report.pdf'), tinyPdf());
  writeFileSync(join(fx.folder, 'tone.wav'), toneWav(3));
  delete fx.env.DBUS_SESSION_BUS_ADDRESS;
  driver = await Driver.start(fx.env);
  s = await driver.session(TESSEL, [fx.folder]);
  await s.waitFor("return document.getElementById('app')?.dataset.ready === 'true'");
});

afterAll(async () => {
  await s?.close().catch(() => {});
  await driver?.stop();
  fx?.cleanup();
});

const focus = (name: string) =>
  s.execute(
    `const t = window.tessel; const pane = t.page.panes[0];
     return t.actions.selectPath(pane, pane.tabs[pane.active].rows.find(r => r.name === arguments[0]).path);`,
    [name],
  );

describe('the preview in the desktop window', () => {
  it('draws a PDF with pdf.js', async () => {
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
    await s.execute("document.querySelector('.preview audio.pv-audio').play().catch(e => window.__playError = String(e))");
    const at = await s.waitFor(
      `const a = document.querySelector('.preview audio.pv-audio');
       if (window.__playError) return 'error: ' + window.__playError;
       if (a.error) return 'error: ' + a.error.code;
       return a.currentTime > 0.3 ? a.currentTime : null;`,
      15000,
    );
    expect(typeof at).toBe('number');
  });
});
