// Small HTTP helpers shared by the loopback stand-in servers.
import { createServer } from 'node:http';
import { pathToFileURL } from 'node:url';

/**
 * @typedef {object} LoggedRequest
 * @property {string} method
 * @property {string} path   the path without the query
 * @property {string} query  the query without its leading "?" ("" when there is none)
 * @property {Record<string, string>} headers  lower-case names
 * @property {string} body
 */

/**
 * @typedef {object} Answer
 * @property {number} status
 * @property {unknown} [body]            serialised as JSON unless it is a string
 * @property {string} [contentType]      defaults to JSON, or plain text for a string body
 * @property {Record<string, string>} [headers]
 */

/** @param {import('node:http').IncomingMessage} req @returns {Promise<string>} */
function readBody(req) {
  return new Promise((resolve, reject) => {
    /** @type {Buffer[]} */
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

/**
 * @param {import('node:http').IncomingMessage} req
 * @param {string} body
 * @returns {LoggedRequest}
 */
function logEntry(req, body) {
  const url = new URL(req.url ?? '/', 'http://127.0.0.1');
  /** @type {Record<string, string>} */
  const headers = {};
  for (const [name, value] of Object.entries(req.headers)) {
    if (value !== undefined) headers[name] = Array.isArray(value) ? value.join(', ') : value;
  }
  return { method: req.method ?? 'GET', path: url.pathname, query: url.search.slice(1), headers, body };
}

/**
 * @param {import('node:http').ServerResponse} res
 * @param {Answer} answer
 */
export function send(res, answer) {
  if (res.destroyed || res.headersSent) return;
  const raw = answer.body === undefined ? '' : typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body);
  const contentType =
    answer.contentType ?? (typeof answer.body === 'string' ? 'text/plain; charset=utf-8' : 'application/json');
  res.writeHead(answer.status, { ...answer.headers, ...(raw ? { 'content-type': contentType } : {}) });
  res.end(raw);
}

/** Parses a JSON text, or answers undefined. @param {string} text @returns {unknown} */
export function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** @param {unknown} value @returns {value is Record<string, unknown>} */
export function isObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Keeps the timers of delayed answers so that closing a server does not wait for them.
 */
class Delays {
  /** @type {Set<{ timer: NodeJS.Timeout; resolve: () => void }>} */
  #pending = new Set();

  /** @param {number} ms @returns {Promise<void>} */
  wait(ms) {
    if (!(ms > 0)) return Promise.resolve();
    return new Promise((resolve) => {
      const entry = {
        timer: setTimeout(() => {
          this.#pending.delete(entry);
          resolve();
        }, ms),
        resolve,
      };
      this.#pending.add(entry);
    });
  }

  cancelAll() {
    for (const entry of this.#pending) {
      clearTimeout(entry.timer);
      entry.resolve();
    }
    this.#pending.clear();
  }
}

/**
 * Starts an HTTP server on 127.0.0.1 and answers its URL, its port and a closer.
 * A handler that throws answers 500 so a fault in a stand-in shows up in the test.
 * @param {(req: import('node:http').IncomingMessage, res: import('node:http').ServerResponse) => Promise<void>} handler
 * @param {number} [port] 0 (the default) picks a free port
 */
async function listen(handler, port = 0) {
  const server = createServer((req, res) => {
    handler(req, res).catch((error) => {
      send(res, { status: 500, body: { error: String(error) } });
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(undefined));
  });
  const address = server.address();
  if (address === null || typeof address === 'string') throw new Error('server has no port');
  return {
    url: `http://127.0.0.1:${address.port}`,
    port: address.port,
    /** @returns {Promise<void>} */
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

/**
 * @typedef {object} StandInOptions
 * @property {number} [port]
 * @property {(origin: string) => boolean} allowedOrigin  cross-origin pages that may call it
 * @property {(request: LoggedRequest, wait: (ms: number) => Promise<void>) => Promise<Answer>} answer
 * @property {(pathname: string) => boolean} [logged]  the requests that are logged and answered; all by default
 * @property {(req: import('node:http').IncomingMessage, res: import('node:http').ServerResponse, cors: Record<string, string>) => Promise<void>} [other]
 *   serves the requests that are not logged
 */

/**
 * A loopback stand-in: CORS for the allowed origins, a log of the requests it answers, and
 * delayed answers that closing does not wait for.
 * @param {StandInOptions} opts
 */
export async function startStandIn(opts) {
  /** @type {LoggedRequest[]} */
  const requests = [];
  const delays = new Delays();
  const server = await listen(async (req, res) => {
    const cors = corsHeaders(req, opts.allowedOrigin);
    const { pathname } = new URL(req.url ?? '/', 'http://127.0.0.1');
    if (opts.logged && !opts.logged(pathname)) {
      if (opts.other) await opts.other(req, res, cors);
      else send(res, { status: 404, body: 'not found', headers: cors });
      return;
    }
    const request = logEntry(req, await readBody(req));
    requests.push(request);
    const result = await opts.answer(request, (ms) => delays.wait(ms));
    send(res, { ...result, headers: { ...cors, ...result.headers } });
  }, opts.port);
  return {
    url: server.url,
    port: server.port,
    requests,
    close() {
      delays.cancelAll();
      return server.close();
    },
  };
}

/** Origins allowed to call a stand-in from another origin: the desktop and mobile shells' page. */
export const SHELL_ORIGIN = 'app://localhost';

/**
 * CORS answer headers for a request from an allowed origin, or none.
 * @param {import('node:http').IncomingMessage} req
 * @param {(origin: string) => boolean} allowed
 * @returns {Record<string, string>}
 */
function corsHeaders(req, allowed) {
  const origin = req.headers.origin;
  if (origin === undefined || !allowed(origin)) return {};
  return {
    'access-control-allow-origin': origin,
    'access-control-allow-methods': 'GET, POST, PUT, DELETE, OPTIONS',
    'access-control-allow-headers': 'Authorization, Content-Type, Accept',
    'access-control-max-age': '600',
    vary: 'Origin',
  };
}

/** Reads "--name value" pairs of a command line. @param {string[]} argv */
export function parseArgs(argv) {
  /** @type {Record<string, string>} */
  const args = {};
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    if (arg.startsWith('--')) {
      args[arg.slice(2)] = argv[i + 1] ?? '';
      i += 1;
    }
  }
  return args;
}

/** True when the module of this URL is the program that node was started with. @param {string} moduleUrl */
export function isMain(moduleUrl) {
  return process.argv[1] !== undefined && pathToFileURL(process.argv[1]).href === moduleUrl;
}

/**
 * Runs a started server until the process is told to stop.
 * @param {{ url: string; close: () => Promise<void> }} server
 */
export function runUntilSignal(server) {
  process.stdout.write(`${server.url}\n`);
  const stop = () => {
    server.close().then(() => process.exit(0));
  };
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}
