// Unpacks one implode-format stream with node-pkware, for tests that check our encoder against a
// decoder written outside this project. Usage: node explode_file.mjs PACKED OUTPUT
import { readFileSync, writeFileSync } from 'node:fs';
import { explode } from 'node-pkware/simple';

if (process.argv.length !== 4) {
  console.error('usage: node explode_file.mjs PACKED OUTPUT');
  process.exit(2);
}
const packed = readFileSync(process.argv[2]);
const input = packed.buffer.slice(packed.byteOffset, packed.byteOffset + packed.length);
writeFileSync(process.argv[3], Buffer.from(explode(input)));
