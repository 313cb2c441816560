// What a terminal shows of the program's output: "\r" brings the line back to its start and what
// follows overwrites it, so the progress lines replace one another as they do in a console.
// The raw text is kept beside it, byte for byte as printed.

export class Terminal {
  constructor() {
    this.raw = "";
    this.lines = [""];
    this.column = 0;
  }

  write(text) {
    this.raw += text;
    for (const c of text) {
      if (c === "\r") {
        this.column = 0;
      } else if (c === "\n") {
        this.lines.push("");
        this.column = 0;
      } else {
        const last = this.lines.length - 1;
        const line = this.lines[last];
        this.lines[last] = line.slice(0, this.column) + c + line.slice(this.column + 1);
        this.column++;
      }
    }
  }

  screen() {
    return this.lines.join("\n");
  }
}

// The program's percentages, each once, in the order printed; a message cut by a chunk's end is
// taken when the rest of it arrives.
export class ProgressReader {
  constructor() {
    this.scanned = 0;
  }

  // Every percentage completed in `raw` since the last call.
  take(raw) {
    const pattern = /Working (\d+)% /g;
    pattern.lastIndex = this.scanned;
    const found = [];
    for (let match; (match = pattern.exec(raw)); this.scanned = pattern.lastIndex) {
      found.push(Number(match[1]));
    }
    return found;
  }
}
