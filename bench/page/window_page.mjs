// The benches' window: the desktop window (WebKitGTK, the page over its
// bridge) on the display the bench runs under (scripts/with_xvfb.sh), driven
// by WebKitWebDriver through the tests' own client, on a throw-away home with
// the welcome seen and the first pane on `start`. run(fn, args) runs an async
// page function in the window and answers its result; close() ends the
// window and the driver.
import { rmSync } from 'node:fs';
import { Driver } from '../../ui/e2e/webdriver_client.mjs';
import { benchHome, startSettings } from './serve_page.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function openWindowPage(bin, work, start = '/') {
  if (!process.env.DISPLAY) throw new Error('no display: run the bench under scripts/with_xvfb.sh');
  const { home, env } = benchHome(work);
  Object.assign(env, { MESA_SHADER_CACHE_DISABLE: 'true' });
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const driver = await Driver.start(env);
  let session = null;
  const close = async () => {
    if (session) await session.close().catch(() => {});
    await driver.stop();
    rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  };
  try {
    session = await driver.session(bin, [start]);
    await session.send('POST', '/timeouts', { script: 600000 });
    const execute = (script, args = []) => session.execute(script, args);
    const ready = async () => {
      for (let i = 0; i < 300; i++) {
        // A page from before the reload below carries a mark.
        const script = "return !window.__benchOld && document.getElementById('app')?.dataset.ready === 'true'";
        if (await execute(script).catch(() => false)) return;
        await sleep(100);
      }
      throw new Error('the window did not get ready');
    };
    await ready();
    await execute('localStorage.setItem(arguments[0], arguments[1]); window.__benchOld = true; location.reload();', [
      'tesselpc.settings.v1',
      JSON.stringify(startSettings(start)),
    ]);
    await ready();
    // The script is the function's text, called with the arguments; its
    // promise answers through WebDriver's callback.
    // WebKitWebDriver now and then answers a script with "unknown error"
    // (seen on a busy machine while the page works for a long moment): such
    // a script is run again, up to three times.
    const run = async (fn, args, tries = 3) => {
      let answer;
      try {
        answer = await runOnce(fn, args);
      } catch (err) {
        if (tries <= 1 || !/unknown error/.test(String(err.message))) throw err;
        await sleep(500);
        return run(fn, args, tries - 1);
      }
      if (answer && answer.error) throw new Error(answer.error);
      return answer;
    };
    const runOnce = async (fn, args) => {
      return await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         (${fn.toString()})(...Array.from(arguments).slice(0, -1)).then(done, (e) => done({ error: String(e) }));`,
        args,
      );
    };
    return { run, close };
  } catch (err) {
    await close();
    throw err;
  }
}
