// The part of diff-match-patch's interface that the diff benchmark uses (the package ships no types).
declare module 'diff-match-patch' {
  export type Diff = [number, string];
  export default class DiffMatchPatch {
    Diff_Timeout: number;
    diff_linesToChars_(text1: string, text2: string): { chars1: string; chars2: string; lineArray: string[] };
    diff_main(text1: string, text2: string, checklines?: boolean): Diff[];
    diff_charsToLines_(diffs: Diff[], lineArray: string[]): void;
  }
}
