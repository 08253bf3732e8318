// A loopback server that answers every request empty and remembers it: the address that hostile
// test inputs point at, so that anything that runs or loads shows up here.
import { createServer } from 'node:http';

/** @returns {Promise<{origin: string, hits: string[], close(): Promise<void>}>} */
export async function startHitLogger() {
  /** @type {string[]} */
  const hits = [];
  const server = createServer((req, res) => {
    hits.push(`${req.method} ${req.url}`);
    res.writeHead(204, { 'Access-Control-Allow-Origin': '*' }).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(undefined)));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    origin: `http://127.0.0.1:${port}`,
    hits,
    close: () => new Promise((resolve) => server.close(() => resolve(undefined))),
  };
}
