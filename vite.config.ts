import { defineConfig, type Plugin } from 'vite';
import { fileURLToPath } from 'node:url';
import { deploymentFiles } from './deploy/deploymentFiles';
import { fontLinks } from './web/fontLinks';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

// Writes the hosted deployment files into the build, so they ship with the
// hosted web app and sit among the host's embedded files.
function hostedDeploymentFiles(): Plugin {
  return {
    name: 'tovren-hosted-deployment-files',
    generateBundle() {
      for (const { fileName, source } of deploymentFiles()) {
        this.emitFile({ type: 'asset', fileName, source });
      }
    },
  };
}

export default defineConfig({
  root: here('./web'),
  base: './',
  plugins: [fontLinks(), hostedDeploymentFiles()],
  build: {
    outDir: here('./dist'),
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
  },
});
