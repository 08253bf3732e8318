import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  JOIN_STORAGE_KEY,
  initialJoinCode,
  keepJoinCodeFromAddress,
  takeStoredJoinCode,
} from '../../web/shell/joinCode';
import { MemoryStorage } from './memoryStorage';

function visit(address: string, stored?: string): void {
  history.replaceState(null, '', address);
  if (stored !== undefined) sessionStorage.setItem(JOIN_STORAGE_KEY, stored);
}

const address = () => `${location.pathname}${location.search}${location.hash}`;

beforeEach(() => sessionStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe('initialJoinCode', () => {
  it.each([
    { case: 'the address wins over storage', address: '/app?join=new', stored: 'old', code: 'new' },
    { case: 'an empty parameter counts as absent', address: '/app?join=', stored: 'old', code: 'old' },
    { case: 'storage stands in for a missing parameter', address: '/app', stored: 'old', code: 'old' },
    { case: 'nothing anywhere', address: '/app?other=1', stored: undefined, code: null },
    { case: 'an empty stored value counts as absent', address: '/app', stored: '', code: null },
  ])('$case', ({ address: at, stored, code }) => {
    visit(at, stored);
    expect(initialJoinCode()).toBe(code);
  });

  it('answers null when session storage throws', () => {
    visit('/app', 'abc');
    vi.stubGlobal('sessionStorage', new MemoryStorage(true));
    expect(initialJoinCode()).toBeNull();
  });
});

describe('keepJoinCodeFromAddress', () => {
  it('stores the code and leaves only the path in the address, without a new history entry', () => {
    visit('/app?join=abc&x=1#part', 'older');
    const entries = history.length;
    keepJoinCodeFromAddress();
    expect(sessionStorage.getItem(JOIN_STORAGE_KEY)).toBe('abc');
    expect(address()).toBe('/app');
    expect(history.length).toBe(entries);
  });

  it.each(['/app?join=', '/app?x=1'])('leaves %s and storage alone', (at) => {
    visit(at, 'older');
    keepJoinCodeFromAddress();
    expect(address()).toBe(at);
    expect(sessionStorage.getItem(JOIN_STORAGE_KEY)).toBe('older');
  });

  it('keeps the code in the address when it cannot be stored', () => {
    visit('/app?join=abc');
    vi.stubGlobal('sessionStorage', new MemoryStorage(true));
    expect(() => keepJoinCodeFromAddress()).not.toThrow();
    expect(address()).toBe('/app?join=abc');
  });

  it('swallows a history API that throws', () => {
    visit('/app?join=abc');
    vi.spyOn(history, 'replaceState').mockImplementation(() => {
      throw new DOMException('blocked', 'SecurityError');
    });
    expect(() => keepJoinCodeFromAddress()).not.toThrow();
    expect(sessionStorage.getItem(JOIN_STORAGE_KEY)).toBe('abc');
    vi.restoreAllMocks();
  });
});

describe('takeStoredJoinCode', () => {
  it('answers the waiting code once', () => {
    visit('/app', 'abc');
    expect(takeStoredJoinCode()).toBe('abc');
    expect(takeStoredJoinCode()).toBeNull();
    expect(sessionStorage.getItem(JOIN_STORAGE_KEY)).toBeNull();
  });

  it('answers null when session storage throws', () => {
    visit('/app', 'abc');
    vi.stubGlobal('sessionStorage', new MemoryStorage(true));
    expect(takeStoredJoinCode()).toBeNull();
  });
});
