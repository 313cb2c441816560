// One run of the program, in a worker of its own so that the page stays responsive and Cancel can
// end it at any moment (terminating the worker: no destination is handed back). The program's
// folder is in memory: the source, TEMP.TAP and the loop live there and nowhere else.
import { ConsoleStdout, File, OpenFile, PreopenDirectory, WASI, WASIProcExit, wasi } from "@bjorn3/browser_wasi_shim";

// The shim grows a file to the exact size of every write, copying it whole each time: a loop of
// hundreds of megabytes written a few kilobytes at a time would take hours. Here a file's bytes
// are a view on a buffer that doubles, so that writing is linear; the view is still the file.
function writeAt(file, data, offset) {
  const end = offset + data.byteLength;
  const old = file.data;
  if (end > old.byteLength) {
    const room = old.buffer.byteLength - old.byteOffset;
    if (end <= room) {
      file.data = new Uint8Array(old.buffer, old.byteOffset, end);
    } else {
      file.data = new Uint8Array(new ArrayBuffer(Math.max(end, 2 * room, 4096)), 0, end);
      file.data.set(old);
    }
  }
  file.data.set(data, offset);
}

OpenFile.prototype.fd_write = function (data) {
  if (this.file.readonly) return { ret: wasi.ERRNO_BADF, nwritten: 0 };
  writeAt(this.file, data, Number(this.file_pos));
  this.file_pos += BigInt(data.byteLength);
  return { ret: 0, nwritten: data.byteLength };
};

OpenFile.prototype.fd_pwrite = function (data, offset) {
  if (this.file.readonly) return { ret: wasi.ERRNO_BADF, nwritten: 0 };
  writeAt(this.file, data, Number(offset));
  return { ret: 0, nwritten: data.byteLength };
};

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
  const system = new WASI(["loopmix", ...args], env, fds, { debug: false });
  let code;
  try {
    const instance = await WebAssembly.instantiate(program, { wasi_snapshot_preview1: system.wasiImport });
    code = system.start(instance);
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
