// Runs one diff of one case in a fresh process and prints its time and the process's peak memory.
// Arguments: the implementation, the case file (JSON {oldText, newText}), the time limit in ms.
import { readFileSync } from 'node:fs';
import { diffLines as jsdiffLines } from 'diff';
import DiffMatchPatch from 'diff-match-patch';
import { compareLines } from '../../web/vcs/lineDiff';

const [implementation, caseFile, limitText] = process.argv.slice(2);
const limitMs = Number(limitText);
const { oldText, newText } = JSON.parse(readFileSync(caseFile, 'utf8')) as { oldText: string; newText: string };

function run(): string {
  switch (implementation) {
    case 'tovren':
      return compareLines(oldText, newText).coarse ? 'coarse' : '';
    case 'jsdiff':
      return jsdiffLines(oldText, newText, { timeout: limitMs }) === undefined ? 'gave up' : '';
    case 'diff-match-patch': {
      const dmp = new DiffMatchPatch();
      dmp.Diff_Timeout = limitMs / 1000;
      const started = performance.now();
      const { chars1, chars2, lineArray } = dmp.diff_linesToChars_(oldText, newText);
      const diffs = dmp.diff_main(chars1, chars2, false);
      dmp.diff_charsToLines_(diffs, lineArray);
      return performance.now() - started >= limitMs ? 'gave up' : '';
    }
    default:
      return '';
  }
}

const started = performance.now();
const note = run();
const ms = performance.now() - started;
process.stdout.write(JSON.stringify({ ms, peakMiB: process.resourceUsage().maxRSS / 1024, note }));
