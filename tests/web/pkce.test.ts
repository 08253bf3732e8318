// @vitest-environment node
import { createHash } from 'node:crypto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { base64Url, createPkcePair } from '../../web/account/pkce';

// RFC 7636, Appendix B.
const RFC_BYTES = [
  116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240, 91,
  88, 5, 88, 83, 132, 141, 121,
];
const RFC_VERIFIER = 'dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk';
const RFC_CHALLENGE = 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM';

afterEach(() => vi.restoreAllMocks());

describe('base64Url', () => {
  it.each([
    ['no bytes', [], ''],
    ['one byte, two padding characters dropped', [0xff], '_w'],
    ['two bytes, one padding character dropped', [0xfb, 0xff], '-_8'],
    ['three bytes, no padding', [0xfb, 0xef, 0xbe], '----'],
    ['"+" and "/" of standard base64', [0x3e, 0x3f, 0xff], 'Pj__'],
  ])('%s', (_label, bytes, expected) => {
    expect(base64Url(new Uint8Array(bytes))).toBe(expected);
  });
});

describe('createPkcePair', () => {
  it('gives the verifier and the S256 challenge of RFC 7636 Appendix B for its bytes', async () => {
    vi.spyOn(crypto, 'getRandomValues').mockImplementation(<T extends ArrayBufferView | null>(array: T): T => {
      (array as unknown as Uint8Array).set(RFC_BYTES);
      return array;
    });
    expect(await createPkcePair()).toEqual({ verifier: RFC_VERIFIER, challenge: RFC_CHALLENGE });
  });

  it('draws new 43-character base64url pairs whose challenge is the hash of the verifier', async () => {
    const pairs = await Promise.all(Array.from({ length: 300 }, () => createPkcePair()));
    for (const { verifier, challenge } of pairs) {
      expect(verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
      expect(challenge).toMatch(/^[A-Za-z0-9_-]{43}$/);
      expect(challenge).toBe(createHash('sha256').update(verifier).digest('base64url'));
    }
    expect(new Set(pairs.map((p) => p.verifier)).size).toBe(pairs.length);
  });
});
