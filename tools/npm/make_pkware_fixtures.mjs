// Writes the implode-format fixture streams for the tests: a few plain inputs, each packed by
// node-pkware (an encoder written outside this project) in all six literal and dictionary modes.
// Usage: node make_pkware_fixtures.mjs OUTPUT_FOLDER
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { implode } from 'node-pkware/simple';

const kModes = [
  ['binary', 'small', 'binary-1024'],
  ['binary', 'medium', 'binary-2048'],
  ['binary', 'large', 'binary-4096'],
  ['ascii', 'small', 'ascii-1024'],
  ['ascii', 'medium', 'ascii-2048'],
  ['ascii', 'large', 'ascii-4096'],
];

// A small generator with a fixed seed, so the fixtures are the same on every run.
function* Lcg(seed) {
  let state = seed >>> 0;
  for (;;) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    yield state >>> 16;
  }
}

function Prose() {
  const sentences = [
    'The ferry leaves the harbour at dawn, loaded with crates of apples and one sleepy goat.',
    'Nobody on the island remembers who built the lighthouse, but everyone has a theory.',
    'Tumbleroo counts the steps to the top: ninety-nine, or a hundred on a windy day.',
    'The keeper writes the weather in a ledger, in ink that smells faintly of cloves.',
    'At noon the bell rings twice; at dusk it rings once, and the gulls fall silent.',
  ];
  const random = Lcg(7);
  const lines = [];
  for (let i = 0; i < 80; ++i) lines.push(sentences[random.next().value % sentences.length]);
  return Buffer.from(lines.join('\r\n') + '\r\n', 'latin1');
}

// Random bytes with copies of earlier stretches at near and far distances, so every length and
// distance code and every dictionary size gets used.
function Binary() {
  const random = Lcg(1994);
  const bytes = [];
  while (bytes.length < 12000) {
    const choice = random.next().value % 4;
    if (choice === 0 || bytes.length < 16) {
      const count = 1 + (random.next().value % 24);
      for (let i = 0; i < count; ++i) bytes.push(random.next().value & 0xff);
    } else {
      const distance = 1 + (random.next().value % Math.min(bytes.length, 4096));
      const length = 2 + (random.next().value % (choice === 3 ? 300 : 12));
      for (let i = 0; i < length; ++i) bytes.push(bytes[bytes.length - distance]);
    }
  }
  return Buffer.from(bytes);
}

const kPlains = {
  'three.txt': Buffer.from('abc', 'latin1'),
  'run.bin': Buffer.alloc(1500, 0x41),
  'prose.txt': Prose(),
  'mixed.bin': Binary(),
};

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node make_pkware_fixtures.mjs OUTPUT_FOLDER');
  process.exit(2);
}
mkdirSync(folder, { recursive: true });
for (const [name, plain] of Object.entries(kPlains)) {
  writeFileSync(join(folder, name), plain);
  for (const [type, size, label] of kModes) {
    const input = plain.buffer.slice(plain.byteOffset, plain.byteOffset + plain.length);
    const packed = Buffer.from(implode(input, type, size));
    writeFileSync(join(folder, `${name}.${label}.imp`), packed);
  }
}
