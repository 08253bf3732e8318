// The GitHub authorisation round trip comes back with "github" in the page's query; it is taken
// out of the address in place, so a reload or a shared address does not carry it.

export function removeGitHubQueryParam(): void {
  try {
    const url = new URL(window.location.href);
    if (!url.searchParams.has('github')) return;
    url.searchParams.delete('github');
    const rest = url.searchParams.toString();
    window.history.replaceState(window.history.state, '', `${url.pathname}${rest ? `?${rest}` : ''}${url.hash}`);
  } catch {
    // An address that cannot be rewritten stays as it is.
  }
}
