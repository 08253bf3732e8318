// @ts-nocheck: an expression sent into the page as text, not a module of the test run.
// Runs inside the page under test, as an expression: (api, htmls) => differing, where api holds
// sanitizeHtml and serializeChildren. The sanitizer must give what reading the markup back until
// it stays as written gives, however few times it reads it back itself.
(api, htmls) => {
  const read = (html) =>
    api.serializeChildren(Reflect.get(Document.prototype, 'body', new DOMParser().parseFromString(`<!DOCTYPE html>${html}`, 'text/html')));
  const stable = (html) => {
    let out = read(html);
    for (let pass = 1; pass < 4; pass++) {
      const again = read(out);
      if (again === out) break;
      out = again;
    }
    return out;
  };
  return htmls
    .map((html) => ({ html, sanitized: api.sanitizeHtml(html), stable: stable(html) }))
    .filter(({ sanitized, stable }) => sanitized !== stable);
}
