// The types of webdriver_client.mjs.
export declare class Driver {
  readonly base: string;
  /** Starts WebKitWebDriver on a free port, once it answers. */
  static start(env: NodeJS.ProcessEnv): Promise<Driver>;
  send(method: string, path: string, body?: unknown): Promise<any>;
  /** Opens the window: the program with --automation and `args`. */
  session(binary: string, args: string[]): Promise<Session>;
  stop(): Promise<void>;
}

export declare class Session {
  readonly id: string;
  send(method: string, path: string, body?: unknown): Promise<any>;
  execute(script: string, args?: unknown[]): Promise<any>;
  /** `script` ends by calling arguments[arguments.length - 1] with its answer. */
  executeAsync(script: string, args?: unknown[]): Promise<any>;
  /** Runs `script` every 100 ms until it answers something true; throws after the time given. */
  waitFor(script: string, timeoutMs?: number): Promise<any>;
  /**
   * Clicks the row of a pane named `name` as the pointer would (the row is
   * scrolled into view first); false when the pane shows no such row.
   */
  clickRow(name: string, pane?: number): Promise<boolean>;
  close(): Promise<any>;
}

/** True once the page's start-up code has run. */
export declare const PAGE_READY: string;
