import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { ProgressReader, Terminal } from "./terminal.js";

describe("the console as a terminal shows it", () => {
  it("overwrites a line from its start after a carriage return, and keeps the raw text", () => {
    const terminal = new Terminal();
    const printed = "  Reading A.WAV\n  Working 9% <\r  Working 10% <\r\n  Normalizing gain\n";
    for (const piece of printed.match(/.{1,5}/gs)) terminal.write(piece);
    assert.equal(terminal.screen(), "  Reading A.WAV\n  Working 10% <\n  Normalizing gain\n");
    assert.equal(terminal.raw, printed);
  });
  it("keeps the end of a longer line that a shorter one overwrites", () => {
    const terminal = new Terminal();
    terminal.write("abcdef\rXY");
    assert.equal(terminal.screen(), "XYcdef");
  });
});

describe("the percentages read from the console", () => {
  it("takes each once, in order, and one cut by a chunk's end only when it is whole", () => {
    const reader = new ProgressReader();
    let raw = "  Working 0% < Press\r  Working 1";
    assert.deepEqual(reader.take(raw), [0]);
    raw += "5% < Press\r  Working 100";
    assert.deepEqual(reader.take(raw), [15]);
    raw += "% < Press";
    assert.deepEqual(reader.take(raw), [100]);
    assert.deepEqual(reader.take(raw), []);
  });
});
