// Counts the page's requests still on their way, so a step can wait until their answers are in.

export function countFetches() {
  const realFetch = window.fetch;
  let inFlight = 0;
  window.fetch = async (...args: Parameters<typeof fetch>) => {
    inFlight += 1;
    try {
      return await realFetch(...args);
    } finally {
      inFlight -= 1;
    }
  };
  return {
    inFlight: () => inFlight,
    restore: () => void (window.fetch = realFetch),
  };
}
