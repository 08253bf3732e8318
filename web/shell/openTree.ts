// The OPEN tree of the explorer and of the phone's Files tab: every file the workspace holds text
// for and the folders made here. Saves replace the buffers on every pause in typing, but the tree
// changes only when a path comes or goes, and only then are the trees built and drawn again.
import { computed } from '@preact/signals';
import { buildTree, type TreeNode } from './paths';
import { buffers, createdFolders } from './store';

let shownPaths: readonly string[] = [];

/** The buffers' paths in order: the same array for as long as no path comes or goes. */
const bufferPaths = computed(() => {
  const paths = [...buffers.value.keys()];
  const same = paths.length === shownPaths.length && paths.every((path, i) => path === shownPaths[i]);
  if (!same) shownPaths = paths;
  return shownPaths;
});

export const openTree = computed((): TreeNode[] => buildTree(bufferPaths.value, createdFolders.value));
