// Runs a WASI program (build-web/loopmix.wasm) under node as a native program runs:
//   node tools/wasi_run.mjs PROGRAM.wasm [argument...]
// Its arguments, standard streams and environment are this process's, and its exit code is this
// process's. The whole file system is lent to it as its root, "/", and PWD names the directory it
// starts in, so that relative and absolute names reach the files they reach natively.
import { readFile } from 'node:fs/promises';
import process from 'node:process';

// node calls WASI experimental on every start; that note is not the program's to print.
const emitWarning = process.emitWarning;
process.emitWarning = (warning, ...rest) => {
  const type = typeof rest[0] === 'string' ? rest[0] : rest[0]?.type;
  if (type === 'ExperimentalWarning' && String(warning).includes('WASI')) return;
  emitWarning.call(process, warning, ...rest);
};
const { WASI } = await import('node:wasi');

const [program, ...args] = process.argv.slice(2);
if (!program) {
  process.stderr.write('usage: node wasi_run.mjs PROGRAM.wasm [argument...]\n');
  process.exit(2);
}

const wasi = new WASI({
  version: 'preview1',
  args: [program, ...args],
  env: { ...process.env, PWD: process.cwd() },
  preopens: { '/': '/' },
  returnOnExit: true,
});
// node's WASI calls, when WebAssembly calls them straight (V8's fast API calls), may start a
// garbage collection inside the call, which crashes node with a segmentation fault once a run has
// made a few thousand calls with a growing memory (nodejs/node issue 46777: a 70 MB source does
// it). Called through a function of ours, each is an ordinary call, for which that is safe.
const imports = wasi.getImportObject();
for (const [space, functions] of Object.entries(imports)) {
  imports[space] = Object.fromEntries(
    Object.entries(functions).map(([name, call]) => [name, (...values) => call(...values)]));
}
const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, imports);
try {
  process.exitCode = wasi.start(instance);
} catch (error) {
  // A trap (abort(), an unreachable instruction, a wrong access) is the program's crash: it ends
  // this process as a native program's crash ends it, by SIGABRT, never with an exit code of the
  // program's own.
  if (!(error instanceof WebAssembly.RuntimeError)) throw error;
  process.stderr.write(`${program}: ${error.stack}\n`);
  process.kill(process.pid, 'SIGABRT');
}
