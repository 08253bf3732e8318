// The questions asked before a GitHub operation that the user has to agree to.

export const CONNECT_QUESTION =
  'Connect GitHub for sync?\n\nTovren will request the "repo" scope, which grants read and write access to your public and private repositories so it can push/pull the repo you select. You can disconnect at any time.';

export const PULL_QUESTION = "Pull will overwrite workspace files with the repo's contents. Continue?";
