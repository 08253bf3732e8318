// Loopback stand-in for a local model server that speaks the Ollama generate API.
// Runnable alone: node tests/servers/modelServer.mjs --port 0 [--response TEXT]
import { SHELL_ORIGIN, isMain, isObject, parseArgs, parseJson, runUntilSignal, startStandIn } from './http.mjs';

/** @typedef {import('./http.mjs').LoggedRequest} LoggedRequest */
/** @typedef {import('./http.mjs').Answer} Answer */

/**
 * How the next generate requests are answered: `response` as a model answer, or `status`
 * (with an optional raw `body`) as a failure, each after `delayMs`.
 * @typedef {object} ModelReply
 * @property {string} [response]
 * @property {number} [status]
 * @property {unknown} [body]
 * @property {number} [delayMs]
 */

export const DEFAULT_MODEL_RESPONSE = 'fromLocalModel()';

/**
 * Why a generate request's body differs from the one the editor must send, or null.
 * @param {unknown} body
 * @returns {string | null}
 */
export function generateRequestFault(body) {
  if (!isObject(body)) return 'body is not a JSON object';
  const keys = Object.keys(body).join(',');
  if (keys !== 'model,prompt,stream,options') return `keys are ${keys}, expected model,prompt,stream,options`;
  if (typeof body.model !== 'string' || body.model === '') return 'model must be a non-empty string';
  if (typeof body.prompt !== 'string') return 'prompt must be a string';
  if (body.stream !== false) return 'stream must be false';
  const { options } = body;
  if (!isObject(options) || Object.keys(options).join(',') !== 'num_predict,stop') {
    return 'options must be {num_predict, stop}';
  }
  if (options.num_predict !== 64) return 'num_predict must be 64';
  if (JSON.stringify(options.stop) !== JSON.stringify(['\n\n'])) return 'stop must be ["\\n\\n"]';
  return null;
}

// Ollama answers its own and loopback pages, and app pages such as the shell's.
/** @param {string} origin */
function allowedOrigin(origin) {
  if (origin === SHELL_ORIGIN) return true;
  try {
    const { protocol, hostname } = new URL(origin);
    return (protocol === 'http:' || protocol === 'https:') && ['localhost', '127.0.0.1', '[::1]'].includes(hostname);
  } catch {
    return false;
  }
}

/**
 * @param {{ port?: number; response?: string }} [opts]
 */
export async function startModelServer(opts = {}) {
  /** @type {ModelReply} */
  let reply = { response: opts.response ?? DEFAULT_MODEL_RESPONSE };

  /** @param {LoggedRequest} request @param {(ms: number) => Promise<void>} wait @returns {Promise<Answer>} */
  async function answer(request, wait) {
    if (request.method === 'OPTIONS') return { status: 204 };
    if (request.path !== '/api/generate') return { status: 404, body: '404 page not found' };
    if (request.method !== 'POST') return { status: 405, body: { error: 'method not allowed' } };
    const body = parseJson(request.body);
    const fault = (request.headers['content-type'] ?? '').startsWith('application/json')
      ? generateRequestFault(body)
      : 'content-type must be application/json';
    if (fault !== null) return { status: 400, body: { error: fault } };
    const current = reply;
    await wait(current.delayMs ?? 0);
    if (current.status !== undefined && current.status !== 200) {
      return { status: current.status, body: current.body ?? { error: 'model failure' } };
    }
    return {
      status: 200,
      body: current.body ?? {
        model: /** @type {{ model: string }} */ (body).model,
        created_at: new Date().toISOString(),
        response: current.response ?? '',
        done: true,
        done_reason: 'stop',
      },
    };
  }

  const standIn = await startStandIn({ port: opts.port, allowedOrigin, answer });
  return {
    url: standIn.url,
    port: standIn.port,
    /** every request in order, preflights included */
    requests: standIn.requests,
    /** @param {ModelReply} next how the following generate requests are answered */
    setReply(next) {
      reply = next;
    },
    close: standIn.close,
  };
}

/** @typedef {Awaited<ReturnType<typeof startModelServer>>} ModelServer */

if (isMain(import.meta.url)) {
  const args = parseArgs(process.argv.slice(2));
  runUntilSignal(await startModelServer({ port: args.port ? Number(args.port) : 0, response: args.response }));
}
