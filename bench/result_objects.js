'use strict';
// The result objects of JSON bodies with many results beside their floor: scoreRequestBody
// (all rules, mask 1023) on a body, next to a plain JavaScript loop that builds the same
// objects (the same properties in the same order, a fresh path and identifier array per
// result) from the same strings, made beforehand; and the same loop with the body's distinct
// texts made anew on every call, sliced from one joined string. Samples are taken in turn.
// Run: node bench/result_objects.js
const { Agent } = require('..');
const { pairedMedians } = require('./support/timing');
const { columns, build, withFreshTexts } = require('./support/result_floor');

const ALL_RULES = 1023;
const agent = new Agent();

const nested = (key, depth, inner = '1') => `{"${key}":`.repeat(depth) + inner + '}'.repeat(depth);
const list = (unit, count) => `[${Array(count).fill(unit).join(',')}]`;
// 7,000 distinct values made from `unit` by putting the value's number in place of each N.
const distinct = (unit) =>
  `[${Array.from({ length: 7000 }, (_, i) => JSON.stringify(unit.replace(/N/g, i))).join(',')}]`;

const BODIES = [
  // Two findings per value, of rules that take turns.
  ['7,000 distinct "eval(N)" values', distinct('eval(N)')],
  // One finding per value.
  ['7,000 distinct "\' or N=N--" values', distinct("' or N=N--")],
  ['7,000 distinct ";ls N" values', distinct(';ls N')],
  // Four findings per value, of four rules in turn.
  ['7,000 distinct "../eval(N);ls" values', distinct('../eval(N);ls')],
  // Four texts in turns that the engine evaluates again at each turn (each pushes the one
  // before out of its table of answers): findings of their own, values of the same bytes.
  ['7,000 "eval(0)" to "eval(3)" values in turns',
    `[${Array.from({ length: 7000 }, (_, i) => `"eval(${i % 4})"`).join(',')}]`],
  ['12,000 nested {"$ne": keys', nested('$ne', 12000)],
  ['7,000 {"$gt":1} objects', list('{"$gt":1}', 7000)],
];

function main() {
  const rows = [];
  for (const [name, body] of BODIES) {
    const results = agent.scoreRequestBody(ALL_RULES, body).resultsList;
    const c = columns(results);
    const floor = () => build(c);
    const fresh = withFreshTexts(results);
    const calls = 10;
    const [moduleNs, floorNs] = pairedMedians(() => agent.scoreRequestBody(ALL_RULES, body), floor, calls);
    const [moduleAgainNs, freshNs] = pairedMedians(() => agent.scoreRequestBody(ALL_RULES, body), fresh, calls);
    const n = results.length;
    const us = (ns) => `${(ns / 1000).toFixed(0)} µs`;
    rows.push([`${name} (${Buffer.byteLength(body)} bytes, ${n} results)`,
      `scoreRequestBody ${us(moduleNs)}, ${us(moduleAgainNs)}; ` +
      `floor ${us(floorNs)} (${(floorNs / n).toFixed(1)} ns/result), ` +
      `with fresh texts ${us(freshNs)} (${(freshNs / n).toFixed(1)} ns/result)`]);
  }
  const width = Math.max(...rows.map(([label]) => label.length));
  for (const [label, figure] of rows) console.log(`${label.padEnd(width)}  ${figure}`);
}

main();
