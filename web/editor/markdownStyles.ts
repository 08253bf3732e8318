// The look of rendered markdown, scoped to its "md-body" container and drawn in the theme's
// colours. Always loaded, so every host of a rendering has it without the renderer.
const PROSE = "'Patrick Hand', system-ui";
const CODE = "'JetBrains Mono', monospace";

export const markdownStyles = `
.md-body { max-width: 760px; }
.md-body > :first-child { margin-top: 0; }
.md-body h1 { font: 700 29px/1.2 ${PROSE}; letter-spacing: -0.02em; color: var(--text); margin: 0 0 11px; }
.md-body h2 { font: 650 21px/1.3 ${PROSE}; color: var(--text); margin: 28px 0 10px; }
.md-body h3 { font: 650 17px/1.3 ${PROSE}; color: var(--text); margin: 22px 0 8px; }
.md-body p { font: 400 14.5px/1.7 ${PROSE}; color: var(--dim); margin: 11px 0; max-width: 640px; }
.md-body strong { color: var(--text); font-weight: 650; }
.md-body a { color: var(--accent); text-decoration: none; }
.md-body a:hover { text-decoration: underline; }
.md-body code { font: 500 13px ${CODE}; background: var(--accent-soft); color: var(--text); padding: 1px 5px; border-radius: 5px; }
.md-body pre { background: var(--panel); border: 1px solid var(--border); border-radius: 9px; padding: 13px 16px; overflow-x: auto; margin: 14px 0; }
.md-body pre code { background: none; padding: 0; color: var(--text); }
.md-body ul, .md-body ol { font: 400 14.5px/1.7 ${PROSE}; color: var(--dim); padding-left: 22px; margin: 11px 0; }
.md-body li { margin: 3px 0; }
.md-body li::marker { color: var(--dimmer); }
.md-body input[type="checkbox"] { accent-color: var(--accent); margin-right: 6px; }
.md-body table { display: table; border-collapse: collapse; border: 1px solid var(--border); border-radius: 9px; overflow: hidden; font: 400 13.5px ${PROSE}; margin: 13px 0; }
.md-body thead { background: var(--panel); }
.md-body th { font: 600 12px ${PROSE}; color: var(--text); text-align: left; padding: 9px 14px; border-right: 1px solid var(--border); border-bottom: 1px solid var(--border); }
.md-body td { color: var(--text); padding: 9px 14px; border-right: 1px solid var(--border); border-top: 1px solid var(--border); }
.md-body th:last-child, .md-body td:last-child { border-right: none; }
.md-body blockquote { border-left: 3px solid var(--accent); background: var(--accent-soft); padding: 11px 16px; border-radius: 0 8px 8px 0; margin: 20px 0; font: italic 400 14px/1.6 ${PROSE}; color: var(--text); }
.md-body blockquote p { color: var(--text); margin: 0; font-style: italic; }
.md-body hr { border: none; border-top: 1px solid var(--border); margin: 22px 0; }
`;
