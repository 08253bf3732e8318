// The servers and the browser of a suite that drives the test build with the stand-in service
// and the relay on loopback.
import { randomBytes } from 'node:crypto';
import type { Browser } from 'playwright-core';
import { startHostedService, type HostedService } from '../../servers/hostedService.mjs';
import { startRelay, type Relay } from '../../servers/relay.mjs';
import { launchBrowser, testBuild, type WatchedPage } from './browser';

export interface LiveServices {
  relayPort: number;
  /** Signs the relay tokens; the service and the relay share it. */
  secret: string;
  relay: Relay;
  service: HostedService;
  browser: Browser;
}

/** The relay on the build's port, the stand-in service serving the build, and a browser. */
export async function startLiveServices(): Promise<LiveServices> {
  const build = testBuild();
  const secret = randomBytes(16).toString('hex');
  const relay = await startRelay({ port: build.relayPort, secret });
  const service = await startHostedService({ distDir: build.dist, relaySecret: secret });
  return { relayPort: build.relayPort, secret, relay, service, browser: await launchBrowser() };
}

/** Closes the pages, the browser and both servers; answers the errors the pages reported. */
export async function stopLiveServices(live: LiveServices | undefined, pages: WatchedPage[]): Promise<string[]> {
  for (const { context } of pages) await context.close();
  await live?.browser.close();
  await live?.service.close();
  await live?.relay.close();
  return pages.flatMap((p) => p.errors);
}
