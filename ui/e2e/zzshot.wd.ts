import { it } from 'vitest';
import { writeFileSync } from 'node:fs';
import { Driver } from './webdriver';
import { makeFixture, TESSEL } from './support';
it("shot", async () => {
const fx = makeFixture();
const d = await Driver.start(fx.env);
const s = await d.session(TESSEL, [fx.folder]);
await s.waitFor("return document.getElementById('app')?.dataset.ready === 'true'");
await new Promise(r => setTimeout(r, 3000));
const png = await s.send('GET', '/screenshot');
writeFileSync('/tmp/t3/window.png', Buffer.from(png, 'base64'));
await s.close().catch(() => {});
await d.stop();
fx.cleanup();
}, 60000);
