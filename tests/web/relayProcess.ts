// The relay as a child process, so a test can kill it and start it again on the same port.
import { spawn, type ChildProcess } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { WebSocket as NodeWebSocket } from 'ws';

// A path, not a URL: the DOM environment of the tests brings its own URL class.
const RELAY = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../servers/relay.mjs');

export interface RelayProcess {
  url: string;
  port: number;
  stop(): Promise<void>;
}

export async function spawnRelay(secret: string, port = 0): Promise<RelayProcess> {
  const child: ChildProcess = spawn(process.execPath, [RELAY, '--port', String(port)], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, TOVREN_RELAY_SECRET: secret },
  });
  const exited = once(child, 'exit');
  const [chunk] = (await Promise.race([once(child.stdout!, 'data'), exited.then(() => [null])])) as [Buffer | null];
  if (!chunk) throw new Error('the relay ended before it listened');
  const url = chunk.toString().trim();
  return {
    url,
    port: Number(new URL(url).port),
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      await exited;
    },
  };
}

/** Waits until `check` holds, polling; fails with `what` when it does not within `timeoutMs`. */
export async function until(what: string, check: () => boolean, timeoutMs = 10_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/**
 * Node's WebSocket as the engine expects a browser's: closing one that is still connecting
 * reports an error event, which a browser's socket never throws when nobody listens.
 */
export class BrowserLikeWebSocket extends NodeWebSocket {
  constructor(...args: ConstructorParameters<typeof NodeWebSocket>) {
    super(...args);
    this.on('error', () => undefined);
  }
}
