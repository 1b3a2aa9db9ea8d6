// Unpacks implode-format streams with node-pkware, for tests that check our encoder against a
// decoder written outside this project. Usage: node explode_file.mjs PACKED OUTPUT [PACKED OUTPUT...]
import { readFileSync, writeFileSync } from 'node:fs';
import { explode } from 'node-pkware/simple';

const files = process.argv.slice(2);
if (files.length === 0 || files.length % 2 !== 0) {
  console.error('usage: node explode_file.mjs PACKED OUTPUT [PACKED OUTPUT...]');
  process.exit(2);
}
for (let i = 0; i < files.length; i += 2) {
  const packed = readFileSync(files[i]);
  const input = packed.buffer.slice(packed.byteOffset, packed.byteOffset + packed.length);
  writeFileSync(files[i + 1], Buffer.from(explode(input)));
}
