// The three pictures of a loop: the whole loop, its seam (the end of one lap running into the start
// of the next) and the spectrum of the source against the loop's.

const INK = { loop: "#e07a1f", source: "#4a7fb5", grid: "#d9d4cc", text: "#5b5650", seam: "#b3261e" };

function prepare(canvas) {
  const scale = window.devicePixelRatio || 1;
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  canvas.width = Math.round(width * scale);
  canvas.height = Math.round(height * scale);
  const g = canvas.getContext("2d");
  g.setTransform(scale, 0, 0, scale, 0, 0);
  g.clearRect(0, 0, width, height);
  g.font = "12px system-ui, sans-serif";
  return { g, width, height };
}

function midline(g, width, height) {
  g.strokeStyle = INK.grid;
  g.beginPath();
  g.moveTo(0, height / 2);
  g.lineTo(width, height / 2);
  g.stroke();
}

// Each column shows the lowest and highest sample that falls into it.
export function drawWaveform(canvas, loop) {
  const { g, width, height } = prepare(canvas);
  midline(g, width, height);
  const n = loop.loopLength;
  const y = (s) => height / 2 - (s / 32768) * (height / 2 - 2);
  g.strokeStyle = INK.loop;
  g.beginPath();
  for (let x = 0; x < width; x++) {
    const from = Math.floor((x * n) / width);
    const to = Math.max(from + 1, Math.floor(((x + 1) * n) / width));
    let low = 32767;
    let high = -32768;
    for (let i = from; i < to; i++) {
      low = Math.min(low, loop.samples[i]);
      high = Math.max(high, loop.samples[i]);
    }
    g.moveTo(x + 0.5, y(high));
    g.lineTo(x + 0.5, y(low) + 1);
  }
  g.stroke();
}

// Ten milliseconds either side of the seam, sample by sample; the red line is where the lap ends.
export function drawSeam(canvas, loop) {
  const { g, width, height } = prepare(canvas);
  midline(g, width, height);
  const n = loop.loopLength;
  const side = Math.max(2, Math.min(Math.floor(n / 2), Math.round(loop.rate / 100)));
  const x = (k) => ((k + 0.5) * width) / (2 * side);
  const y = (s) => height / 2 - (s / 32768) * (height / 2 - 14);
  const at = (k) => loop.samples[(n - side + k) % n];
  g.strokeStyle = INK.seam;
  g.setLineDash([4, 3]);
  g.beginPath();
  g.moveTo(width / 2, 0);
  g.lineTo(width / 2, height);
  g.stroke();
  g.setLineDash([]);
  g.strokeStyle = INK.loop;
  g.lineWidth = 1.5;
  g.beginPath();
  for (let k = 0; k < 2 * side; k++) (k ? g.lineTo : g.moveTo).call(g, x(k), y(at(k)));
  g.stroke();
  g.lineWidth = 1;
  if (side <= 120) {
    g.fillStyle = INK.loop;
    for (let k = 0; k < 2 * side; k++) g.fillRect(x(k) - 1.5, y(at(k)) - 1.5, 3, 3);
  }
  g.fillStyle = INK.text;
  g.fillText("end of a lap", 6, 14);
  const next = "start of the next";
  g.fillText(next, width - 6 - g.measureText(next).width, 14);
}

// An in-place radix-2 transform of re/im, whose length is a power of two.
function transform(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; i++) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let size = 2; size <= n; size <<= 1) {
    const step = (-2 * Math.PI) / size;
    for (let start = 0; start < n; start += size) {
      for (let k = 0; k < size / 2; k++) {
        const c = Math.cos(step * k);
        const s = Math.sin(step * k);
        const a = start + k;
        const b = a + size / 2;
        const tr = re[b] * c - im[b] * s;
        const ti = re[b] * s + im[b] * c;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
}

const WINDOW = 4096;
const MOST_FRAMES = 48;

// The mean power of Hann-windowed frames spread over the sound, in dB, bin by bin. A sound
// shorter than a frame is padded with silence; a long one costs no more than MOST_FRAMES frames.
// `scale` turns the values into full-scale ones (1 / 32768 for 16-bit samples).
export function spectrum(channel, rate, scale = 1) {
  const frames = Math.max(1, Math.min(MOST_FRAMES, Math.floor(channel.length / WINDOW)));
  const stride = frames > 1 ? (channel.length - WINDOW) / (frames - 1) : 0;
  const power = new Float64Array(WINDOW / 2);
  const re = new Float64Array(WINDOW);
  const im = new Float64Array(WINDOW);
  for (let f = 0; f < frames; f++) {
    const start = Math.floor(f * stride);
    for (let i = 0; i < WINDOW; i++) {
      const hann = 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / WINDOW);
      re[i] = (channel[start + i] ?? 0) * scale * hann;
      im[i] = 0;
    }
    transform(re, im);
    for (let k = 0; k < WINDOW / 2; k++) power[k] += (re[k] * re[k] + im[k] * im[k]) / frames;
  }
  return { rate, db: Array.from(power, (p) => 10 * Math.log10(p + 1e-12)) };
}

export function drawSpectra(canvas, sourceSpectrum, loopSpectrum) {
  const { g, width, height } = prepare(canvas);
  g.lineWidth = 1.25;
  const low = 20;
  const high = Math.min(20000, ...[sourceSpectrum, loopSpectrum].filter(Boolean).map((s) => s.rate / 2));
  const x = (hz) => (Math.log(hz / low) / Math.log(high / low)) * width;
  // Each curve from its own peak down: the loop is scaled to full range, the source is not, and
  // it is the shapes that should match.
  const range = 90;
  const y = (db, top) => ((top - Math.max(db, top - range)) / range) * (height - 18) + 4;
  g.strokeStyle = INK.grid;
  g.fillStyle = INK.text;
  for (const hz of [50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]) {
    if (hz > high) break;
    g.beginPath();
    g.moveTo(x(hz), 0);
    g.lineTo(x(hz), height - 14);
    g.stroke();
    g.fillText(hz >= 1000 ? `${hz / 1000}k` : `${hz}`, x(hz) + 2, height - 3);
  }
  // Levels below each curve's own peak.
  for (const db of [30, 60]) {
    const at = y(-db, 0);
    g.strokeStyle = INK.grid;
    g.beginPath();
    g.moveTo(0, at);
    g.lineTo(width, at);
    g.stroke();
    g.fillText(`-${db} dB`, width - 44, at - 3);
  }
  for (const [curve, ink] of [[sourceSpectrum, INK.source], [loopSpectrum, INK.loop]]) {
    if (!curve) continue;
    const top = Math.max(...curve.db);
    g.strokeStyle = ink;
    g.beginPath();
    curve.db.forEach((db, k) => {
      const hz = (k * curve.rate) / WINDOW;
      if (hz < low || hz > high) return;
      g.lineTo(x(hz), y(db, top));
    });
    g.stroke();
  }
}
