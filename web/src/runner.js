// The program, loaded once, and its runs: each run in a fresh worker, ended outright by Cancel.
//
// Opened straight from disk (file://), Chromium refuses fetch(), module scripts and workers from
// files. The page is therefore built as classic scripts: the worker's code travels inside this
// script and starts from a Blob URL, and from disk the program's bytes come from a classic script
// of their own instead of a fetch.

/* global WORKER_SOURCE */

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`cannot load ${src}`));
    document.head.append(script);
  });
}

async function programBytes() {
  if (location.protocol === "file:") {
    await loadScript("loopmix-wasm.js");
    const text = atob(globalThis.LOOPMIX_WASM_BASE64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  const response = await fetch("loopmix.wasm");
  if (!response.ok) throw new Error(`loopmix.wasm: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

let program = null;

// The compiled program, shared by every run.
export async function loadProgram() {
  program ??= programBytes().then((bytes) => WebAssembly.compile(bytes));
  return program;
}

const workerUrl = URL.createObjectURL(new Blob([WORKER_SOURCE], { type: "text/javascript" }));

// Starts one run. `onOutput(text)` gets the console's text as it is printed; the promise settles
// with { code, files } when the program ends, or { cancelled: true } after cancel().
export function startRun({ args, env, source }, onOutput) {
  const worker = new Worker(workerUrl);
  let settle;
  const done = new Promise((resolve) => (settle = resolve));
  loadProgram().then(
    (compiled) => worker.postMessage({ program: compiled, args, env, source }, [source.bytes.buffer]),
    (error) => settle({ failed: error.message }),
  );
  worker.onmessage = ({ data }) => {
    if (data.type === "output") onOutput(data.text, data.stream);
    else if (data.type === "exit") settle({ code: data.code, files: data.files });
    else if (data.type === "failed") settle({ failed: data.message });
    if (data.type !== "output") worker.terminate();
  };
  worker.onerror = (event) => {
    event.preventDefault();
    settle({ failed: event.message || "the worker stopped" });
    worker.terminate();
  };
  return {
    done,
    cancel() {
      worker.terminate();
      settle({ cancelled: true });
    },
  };
}
