// The loop heard as a sampler plays it: its samples over and over, the closing sample left out,
// at the loop's own rate (the browser resamples to the speakers).

// Web Audio takes rates from 3000 Hz up; the slowest periods of the clock fall below that.
export const LOWEST_RATE = 3000;

function bufferOf(context, loop) {
  const buffer = context.createBuffer(1, loop.loopLength, loop.rate);
  const channel = buffer.getChannelData(0);
  for (let i = 0; i < loop.loopLength; i++) channel[i] = loop.samples[i] / 32768;
  return buffer;
}

// The one graph that both the speakers and the offline check play: the whole buffer looped.
function loopingSource(context, buffer) {
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.loop = true;
  source.connect(context.destination);
  return source;
}

export class Audition {
  constructor() {
    this.context = null;
    this.source = null;
    this.buffer = null;
    this.loop = null;
  }

  setLoop(loop) {
    this.stop();
    this.loop = loop;
    this.buffer = null;
  }

  playable() {
    return this.loop !== null && this.loop.rate >= LOWEST_RATE;
  }

  // Made while the player's click still counts as one, so that the loop may start by itself
  // when the run ends, seconds later: some browsers (Safari) let sound start only inside a click.
  wake() {
    if (typeof AudioContext !== "function") return;
    this.context ??= new AudioContext();
    this.context.resume();
  }

  // From the loop's start, or from a second before the seam (`atSeam`) to hear the lap go round.
  play(atSeam) {
    this.stop();
    this.wake();
    this.buffer ??= bufferOf(this.context, this.loop);
    const seconds = this.buffer.duration;
    this.source = loopingSource(this.context, this.buffer);
    this.source.start(0, atSeam ? Math.max(0, seconds - 1) : 0);
  }

  stop() {
    if (this.source) {
      this.source.stop();
      this.source.disconnect();
      this.source = null;
    }
  }

  playing() {
    return this.source !== null;
  }
}

// `laps` times round the loop, rendered offline through the audition's own graph.
export async function renderLaps(loop, laps) {
  const context = new OfflineAudioContext(1, loop.loopLength * laps, loop.rate);
  loopingSource(context, bufferOf(context, loop)).start(0);
  const rendered = await context.startRendering();
  return rendered.getChannelData(0);
}
