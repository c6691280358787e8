// Times the npm libraries in package.json on the benchmark's input files, doing the jobs
// the plugin's methods do.
//
// Usage: node peers.js INPUT_DIR   (after npm install in this folder)
// Prints one tab-separated line per measurement:
//   peer  job  size  bytes_per_second  seconds_per_call  bytes_per_call
// where job is the plugin row it compares with and size the row's size (bytes, or units
// for the similarity pairs). Each measurement is the best of three timed batches: at
// 64 KiB a batch runs for a quarter of a second, at 16 MiB it is one call.
'use strict';

const fs = require('fs');
const he = require('he');
const iconv = require('iconv-lite');
const libqp = require('libqp');
const { distance } = require('fastest-levenshtein');

let sink = 0;  // results are looked at, so that no call can be skipped

function keep(r) {
  sink += typeof r === 'number' ? r : r.length;
}

function now() {
  return Number(process.hrtime.bigint()) / 1e9;
}

function bestTime(call, slow) {
  if (slow) {
    let best = Infinity;
    for (let r = 0; r < 3; ++r) {
      const t0 = now();
      keep(call());
      best = Math.min(best, now() - t0);
    }
    return best;
  }
  let n = 1, spent;
  for (;;) {
    const t0 = now();
    for (let i = 0; i < n; ++i) keep(call());
    spent = now() - t0;
    if (spent >= 0.05) break;
    n *= 4;
  }
  n = Math.max(1, Math.floor(n * 0.25 / spent));
  let best = Infinity;
  for (let r = 0; r < 3; ++r) {
    const t0 = now();
    for (let i = 0; i < n; ++i) keep(call());
    best = Math.min(best, (now() - t0) / n);
  }
  return best;
}

function report(peer, job, size, bytes, seconds) {
  const g = (x) => Number(x.toPrecision(6));
  console.log([peer, job, size, g(bytes / seconds), g(seconds), bytes].join('\t'));
}

const dir = process.argv[2];
const buffer = (b) => b;
const text = (b) => iconv.decode(b, 'utf8');
const utf16 = (b) => Buffer.from(iconv.decode(b, 'utf8'), 'utf16le');
// job, peer, input kind, prepare input, call
const jobs = [
  ['EncodingToHTML', 'npm he.encode', 'mixed', text, (s) => he.encode(s, { useNamedReferences: true })],
  ['DecodingFromHTML', 'npm he.decode', 'entities', text, (s) => he.decode(s)],
  ['EncodingToQuotedPrintable', 'npm libqp.encode+wrap', 'mixed', buffer, (b) => libqp.wrap(libqp.encode(b), 76)],
  ['DecodingFromQuotedPrintable', 'npm libqp.decode', 'quoted', text, (s) => libqp.decode(s)],
  ['EncodingToISO8859', 'npm iconv-lite', 'latin1', text, (s) => iconv.encode(s, 'latin1')],
  ['DecodingFromISO8859', 'npm iconv-lite', 'random', buffer, (b) => iconv.decode(b, 'latin1')],
  ['EncodingToCP1252', 'npm iconv-lite', 'latin1', text, (s) => iconv.encode(s, 'win1252')],
  ['DecodingFromCP1252', 'npm iconv-lite', 'random', buffer, (b) => iconv.decode(b, 'win1252')],
  ['UnicodeString', 'npm iconv-lite', 'mixed', buffer, (b) => iconv.encode(iconv.decode(b, 'utf8'), 'utf16le')],
  ['NativeString', 'npm iconv-lite', 'mixed', utf16, (b) => iconv.encode(iconv.decode(b, 'utf16le'), 'utf8')],
];
for (const [job, peer, kind, prepare, call] of jobs) {
  for (const size of [65536, 16 << 20]) {
    const data = fs.readFileSync(`${dir}/${kind}_${size}.txt`);
    const arg = prepare(data);
    report(peer, job, size, data.length, bestTime(() => call(arg), size > 65536));
  }
}
for (const units of [8, 16, 64, 1000, 4096, 10000]) {
  const a = fs.readFileSync(`${dir}/pair_${units}_a.txt`, 'latin1');
  const b = fs.readFileSync(`${dir}/pair_${units}_b.txt`, 'latin1');
  report('npm fastest-levenshtein', 'LevenshteinDistance', units, a.length + b.length,
         bestTime(() => distance(a, b), units >= 4096));
}
if (sink < 0) console.log(sink);
