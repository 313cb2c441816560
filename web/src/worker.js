// One run of the program, in a worker of its own so that the page stays responsive and Cancel can
// end it at any moment (terminating the worker: no destination is handed back). The program's
// folder is in memory: the source, TEMP.TAP and the loop live there and nowhere else.
import { ConsoleStdout, File, OpenFile, PreopenDirectory, WASI, WASIProcExit } from "@bjorn3/browser_wasi_shim";

function consoleOf(stream) {
  // One decoder a stream, so that a character cut between two writes comes out whole.
  const decoder = new TextDecoder();
  return new ConsoleStdout((bytes) => {
    postMessage({ type: "output", stream, text: decoder.decode(bytes, { stream: true }) });
  });
}

self.onmessage = async ({ data }) => {
  const { program, args, env, source } = data;
  const folder = new PreopenDirectory("/", new Map([[source.name, new File(source.bytes)]]));
  const fds = [new OpenFile(new File([])), consoleOf("stdout"), consoleOf("stderr"), folder];
  const wasi = new WASI(["loopmix", ...args], env, fds);
  let code;
  try {
    const instance = await WebAssembly.instantiate(program, { wasi_snapshot_preview1: wasi.wasiImport });
    code = wasi.start(instance);
  } catch (error) {
    if (!(error instanceof WASIProcExit)) {
      postMessage({ type: "failed", message: String(error && error.message ? error.message : error) });
      return;
    }
    code = error.code;
  }
  // Every file of the folder but the source, as the run left it.
  const files = [];
  for (const [name, inode] of folder.dir.contents) {
    if (name !== source.name && inode instanceof File) files.push({ name, bytes: inode.data.slice() });
  }
  postMessage({ type: "exit", code, files }, files.map((f) => f.bytes.buffer));
};
