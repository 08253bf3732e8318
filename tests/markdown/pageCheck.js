// @ts-nocheck: an expression sent into the page as text, not a module of the test run.
// Runs inside the page under test, as an expression: (api, cases) => Promise<CaseReport[]>, where
// api holds render, sanitizeHtml, safeUrl, serializeChildren and linkHandler.
// Every case is rendered as markdown and also sanitized as if it were HTML; each output is
// checked against the allowlist, re-parsed, sanitized again, inserted into the live page and
// then clicked, hovered and focused element by element.
async (api, cases) => {
  const ALLOWED = {
    a: ['href', 'title'],
    img: ['src', 'alt', 'title'],
    input: ['type', 'checked', 'disabled'],
  };
  for (const tag of ['p', 'br', 'hr', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'strong', 'em', 'b', 'i', 'del', 's', 'code',
    'pre', 'blockquote', 'ul', 'ol', 'li', 'table', 'thead', 'tbody', 'tr', 'th', 'td']) ALLOWED[tag] = [];
  const PREFIX = '<div class="md-body">';
  const SUFFIX = '</div>';
  const EVENTS = ['pointerover', 'pointerenter', 'mouseover', 'mouseenter', 'mousemove', 'pointerdown', 'mousedown',
    'pointerup', 'mouseup', 'mouseout', 'mouseleave', 'dblclick', 'contextmenu', 'keydown', 'wheel'];
  const violations = [];
  document.addEventListener('securitypolicyviolation', (e) => violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const task = () => new Promise((resolve) => setTimeout(resolve, 0));
  const inert = (html) => new DOMParser().parseFromString(`<!DOCTYPE html>${html}`, 'text/html').body;

  const settle = async () => {
    await frame();
    await frame();
    await task();
  };

  // The output against the allowlist, and parsed, serialized and sanitized again.
  function checkMarkup(label, html, report) {
    const problem = (what) => report.problems.push(`${label}: ${what}`);
    for (const element of inert(html).querySelectorAll('*')) {
      const tag = element.localName;
      const kept = ALLOWED[tag];
      if (!kept || element.namespaceURI !== 'http://www.w3.org/1999/xhtml') {
        problem(`element ${tag}`);
        continue;
      }
      for (const { name, value } of element.attributes) {
        if (!kept.includes(name)) problem(`attribute ${name} on ${tag}`);
        if ((name === 'href' || name === 'src') && api.safeUrl(value, tag === 'img') !== value) problem(`${name} ${value}`);
      }
      if (tag === 'input' && element.getAttribute('type')?.toLowerCase() !== 'checkbox') problem('input that is no check box');
    }
    const again = api.sanitizeHtml(html);
    if (again !== html) problem(`sanitized again differs: ${JSON.stringify(again)} from ${JSON.stringify(html)}`);
  }

  // The output in the live page, touched element by element.
  async function checkLive(label, html, report) {
    const problem = (what) => report.problems.push(`${label}: ${what}`);
    const host = document.createElement('div');
    host.className = 'md-body';
    host.addEventListener('click', api.linkHandler);
    document.body.appendChild(host);
    host.innerHTML = html;
    // Read by the live page as by the inert parse: written out again, the tree gives the output back.
    const live = api.serializeChildren(host);
    if (live !== html) problem(`live page reads ${JSON.stringify(live)}`);
    const reparsed = api.serializeChildren(inert(html));
    if (reparsed !== html) problem(`serialized again: ${JSON.stringify(reparsed)}`);
    for (const img of host.querySelectorAll('img')) report.images.push(img.src);

    for (const element of [host, ...host.querySelectorAll('*')]) {
      element.focus();
      for (const type of EVENTS) element.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true }));
      element.click();
      element.blur();
    }
    await Promise.all(
      [...host.querySelectorAll('img')].map((img) =>
        img.complete ? null : new Promise((resolve) => {
          img.addEventListener('load', resolve);
          img.addEventListener('error', resolve);
        })),
    );
    await settle();
    if (window.__pwned !== undefined) problem(`ran: window.__pwned is ${String(window.__pwned)}`);
    if (violations.length > 0) problem(`policy had to stop: ${violations.splice(0).join(', ')}`);
    host.remove();
  }

  const reports = [];
  const resources = () => performance.getEntriesByType('resource').map((entry) => entry.name);
  for (const { name, text } of cases) {
    const report = { name, problems: [], images: [] };
    const before = resources().length;
    const outputs = [];
    try {
      const rendered = api.render(text);
      if (!rendered.startsWith(PREFIX) || !rendered.endsWith(SUFFIX)) report.problems.push('render: no md-body container');
      else outputs.push(['render', rendered.slice(PREFIX.length, -SUFFIX.length)]);
    } catch (error) {
      report.threw = String(error);
    }
    outputs.push(['as html', api.sanitizeHtml(text)]);
    for (const [label, html] of outputs) checkMarkup(label, html, report);
    // Chromium reports the handlers and base elements of the hostile input while the sanitizer
    // parses it, although nothing in an inert document runs: only the live page counts.
    await settle();
    violations.length = 0;
    for (const [label, html] of outputs) await checkLive(label, html, report);
    report.requests = resources().slice(before);
    reports.push(report);
  }
  return reports;
}
