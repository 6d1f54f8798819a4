// The tests' window: the shared WebDriver client, and the program opened on
// a folder through a driver of its own.
import { Driver, PAGE_READY, type Session } from './webdriver_client.mjs';
import { TESSEL } from './support';

export { Driver, PAGE_READY, Session } from './webdriver_client.mjs';

/**
 * The window on `folder`, through a driver of its own, once its page is
 * ready. Off the session bus, so that a window of the user's own is never
 * asked to open the folder instead (50-desktop tests the bus on a private one).
 */
export async function openWindow(env: NodeJS.ProcessEnv, folder: string): Promise<{ driver: Driver; s: Session }> {
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const driver = await Driver.start(env);
  try {
    const s = await driver.session(TESSEL, [folder]);
    await s.waitFor(PAGE_READY);
    return { driver, s };
  } catch (err) {
    await driver.stop();
    throw err;
  }
}

/** Ends a window's session, then its driver; either may be missing after a failed start. */
export async function closeWindow(driver?: Driver, s?: Session): Promise<void> {
  await s?.close().catch(() => {});
  await driver?.stop();
}
