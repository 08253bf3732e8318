// Starts the host and the floor program alternately through WebKitWebDriver under the one display
// it is given, and prints for each the time from the session request to the first editor paint
// and the proportional set size of the UI process and its WebKit helpers once idle.
// Usage: node bench/native/host_start.mjs <host binary> <floor binary> [runs]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const MARK = 'tovren:first-editor-paint';
const IDLE_MS = 3000; // after the paint, before memory is read
const WAIT_MS = 30_000;

const [hostBinary, floorBinary, runsArgument] = process.argv.slice(2);
const runs = Number(runsArgument ?? 10);

/** @param {number} ms */
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** @returns {Promise<number>} */
function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
      server.close(() => resolve(port));
    });
  });
}

/**
 * @param {string} url
 * @param {string} method
 * @param {unknown} [body]
 * @returns {Promise<any>}
 */
async function request(url, method, body) {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(WAIT_MS),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${url}: ${answer.value?.message ?? response.status}`);
  return answer.value;
}

/** @param {number} pid */
function childrenOf(pid) {
  /** @type {number[]} */
  const children = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === pid) children.push(Number(entry));
    } catch {
      // the process ended while the list was read
    }
  }
  return children;
}

/**
 * @param {number} pid
 * @returns {number[]}
 */
function descendantsOf(pid) {
  return childrenOf(pid).flatMap((child) => [child, ...descendantsOf(child)]);
}

/** @param {number} pid */
function pssKiB(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  return Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
}

/** @param {number} pid */
function commandOf(pid) {
  const program = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
  return program.slice(program.lastIndexOf('/') + 1);
}

// One start: spawn time to first editor paint (ms) and PSS by process name (KiB).
/**
 * @param {string} binary
 * @returns {Promise<{ startMs: number, memory: Record<string, number> }>}
 */
async function startOnce(binary) {
  const home = mkdtempSync(join(tmpdir(), 'tovren-start-'));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_STATE_HOME: join(home, 'state'),
  };
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  /** @type {{ sessionId: string } | undefined} */
  let session;
  try {
    const ready = Date.now() + WAIT_MS;
    while (!(await request(`${base}/status`, 'GET').catch(() => null))?.ready) {
      if (Date.now() > ready) throw new Error('WebKitWebDriver did not start');
      await sleep(50);
    }
    const spawned = Date.now();
    /** @type {{ sessionId: string }} */
    const created = await request(`${base}/session`, 'POST', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
    });
    session = created;
    const sessionId = created.sessionId;
    /** @param {string} script */
    const execute = (script) =>
      request(`${base}/session/${sessionId}/execute/sync`, 'POST', { script, args: [] });
    const painted = Date.now() + WAIT_MS;
    let paintAt;
    while ((paintAt = await execute(
      `const m = performance.getEntriesByName('${MARK}')[0]; return m ? performance.timeOrigin + m.startTime : null;`,
    )) === null) {
      if (Date.now() > painted) throw new Error('the editor never painted');
      await sleep(20);
    }
    await sleep(IDLE_MS);
    /** @type {Record<string, number>} */
    const memory = {};
    const [ui] = childrenOf(driver.pid ?? 0);
    if (ui === undefined) throw new Error('no UI process under the driver');
    const processes = [ui, ...descendantsOf(ui)];
    for (const pid of processes) {
      const name = pid === ui ? 'UI process' : commandOf(pid);
      memory[name] = (memory[name] ?? 0) + pssKiB(pid);
    }
    return { startMs: paintAt - spawned, memory };
  } finally {
    if (session) await request(`${base}/session/${session.sessionId}`, 'DELETE').catch(() => {});
    driver.kill();
    await new Promise((/** @type {(value?: unknown) => void} */ resolve) => (driver.exitCode !== null ? resolve() : driver.once('exit', resolve)));
    rmSync(home, { recursive: true, force: true });
  }
}

/** @param {number[]} values */
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

/** @type {Record<string, string>} */
const sides = { tovren: hostBinary, floor: floorBinary };
/** @type {Record<string, Array<{ startMs: number, memory: Record<string, number> }>>} */
const results = { tovren: [], floor: [] };
for (let run = 0; run < runs; run++) {
  for (const [side, binary] of Object.entries(sides)) {
    try {
      results[side].push(await startOnce(binary));
    } catch (error) {
      console.log(`(${side} start ${run + 1} failed: ${error instanceof Error ? error.message : error})`);
    }
  }
}

/** @type {Record<string, { start: number, memory: Record<string, number>, total: number }>} */
const summary = {};
for (const [side, starts] of Object.entries(results)) {
  if (starts.length === 0) continue;
  const names = [...new Set(starts.flatMap((start) => Object.keys(start.memory)))];
  const memory = Object.fromEntries(names.map((name) => [name, median(starts.map((s) => s.memory[name] ?? 0))]));
  const total = median(starts.map((s) => Object.values(s.memory).reduce((a, b) => a + b, 0)));
  summary[side] = { start: median(starts.map((s) => s.startMs)), memory, total };
  console.log(`${side}: ${starts.length} starts, median ${summary[side].start.toFixed(0)} ms to first editor paint`);
  for (const [name, kib] of Object.entries(memory)) console.log(`  ${name}: ${(kib / 1024).toFixed(1)} MiB PSS`);
  console.log(`  all processes: ${(total / 1024).toFixed(1)} MiB PSS`);
}
if (summary.tovren && summary.floor) {
  const start = summary.tovren.start / summary.floor.start;
  const memory = summary.tovren.total / summary.floor.total;
  console.log(`tovren / floor: start ${start.toFixed(2)}x (goal <= 1.1x), memory ${memory.toFixed(2)}x (goal <= 1.05x)`);
}
