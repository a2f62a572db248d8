// The page keeps its own copy of two rules of the native host: which keys
// reach the show's keyboard as which codes (platform/services/key_table.h)
// and where the 4:3 picture sits in the show's area (fit_four_by_three,
// platform/services/window_layout.cpp).  The page's copies are taken out of
// web/page.js and run here in node, against the native answers
// (qv_web_page_rules); neither needs the web build.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';

import { pageRules, repo } from './support.mjs';

// A function or constant of page.js by its first line, through the line that
// closes it at the same indentation.
function pagePart(source, firstLine) {
  const at = source.indexOf(firstLine);
  assert.notEqual(at, -1, `page.js has no "${firstLine}"`);
  const start = source.lastIndexOf('\n', at) + 1;
  const indent = source.slice(start, at);
  if (firstLine.endsWith(';')) return source.slice(start, source.indexOf('\n', at) + 1);
  const end = source.indexOf(`\n${indent}}\n`, at);
  assert.notEqual(end, -1, `page.js: "${firstLine}" has no end`);
  return source.slice(start, end + indent.length + 3);
}

const page = readFileSync(join(repo, 'web/page.js'), 'utf8');
const rules = vm.runInNewContext(
  pagePart(page, 'const namedKeys = {') + pagePart(page, 'function keyCode(key) {') +
    pagePart(page, 'function fit(w, h) {') + '({ namedKeys, keyCode, fit });',
  {});

// The native answers to `questions`, one a line.
function native(questions) {
  return execFileSync(pageRules, { input: questions.join('\n') + '\n', encoding: 'utf8' })
    .split('\n').slice(0, questions.length);
}

test('the page names the same keys as the native table', () => {
  const [names] = native(['names']);
  assert.deepEqual(Object.keys(rules.namedKeys).sort(), [...new Set(names.trim().split(' '))].sort());
});

test('every key reaches the show as the same code, or not at all, on both', () => {
  const keys = [...Object.keys(rules.namedKeys), ' ', '~', 'a', 'Z', '0', '!', '\x7f', '\x1f', '\u00e9',
    'F1', 'F11', 'F12', 'ArrowUp', 'Shift', 'Delete', 'Dead', 'Unidentified', 'constructor', 'toString', 'ab'];
  for (let c = 0x20; c < 0x7f; ++c) keys.push(String.fromCharCode(c));
  const answers = native(keys.map((k) => `key ${k}`));
  keys.forEach((key, i) => {
    const code = rules.keyCode(key);
    assert.equal(code === undefined ? 0 : code, Number(answers[i]), `key ${JSON.stringify(key)}`);
  });
});

test('the picture sits in the same rectangle of any area on both', () => {
  const sides = [0, 1, 2, 3, 4, 5, 7, 199, 200, 239, 240, 320, 333, 480, 640, 799, 1024, 1080, 1279, 1280,
    1920, 4001, 100000];
  const areas = [[-1, 5], [5, -1]];
  for (const w of sides) for (const h of sides) areas.push([w, h]);
  const answers = native(areas.map(([w, h]) => `fit ${w} ${h}`));
  areas.forEach(([w, h], i) => {
    const r = rules.fit(w, h);
    assert.equal(`${r.x} ${r.y} ${r.w} ${r.h}`, answers[i], `an area of ${w} x ${h}`);
  });
});
