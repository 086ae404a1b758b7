'use strict';
// Plain JavaScript floors of a result list: the same objects (the same properties in the same
// order, a fresh path and identifier array per result) built without the module, from the
// same strings made beforehand, or with the list's distinct texts made anew on every call.

// The columns of a result list: one array per property, the arrays' elements copied.
function columns(results) {
  const column = (name) => results.map((r) => r[name]);
  return {
    ruleId: column('ruleId'), inputType: column('inputType'), path: column('path'),
    key: column('key'), value: column('value'), score: column('score'), idsList: column('idsList'),
  };
}

// A fresh array of the elements of `array`: a literal for the short lists most results hold.
function copy(array) {
  switch (array.length) {
    case 0: return [];
    case 1: return [array[0]];
    case 2: return [array[0], array[1]];
    default: return array.slice();
  }
}

// A fresh array of the texts of `table` at `indices`, as copy() makes it.
function pick(table, indices) {
  switch (indices.length) {
    case 0: return [];
    case 1: return [table[indices[0]]];
    case 2: return [table[indices[0]], table[indices[1]]];
    default: return indices.map((k) => table[k]);
  }
}

// The objects of `c`, built anew.
function build(c) {
  const n = c.ruleId.length;
  const out = new Array(n);
  for (let i = 0; i < n; ++i) {
    out[i] = {
      ruleId: c.ruleId[i], inputType: c.inputType[i], path: copy(c.path[i]), key: c.key[i],
      value: c.value[i], score: c.score[i], idsList: copy(c.idsList[i]),
    };
  }
  return out;
}

// The same objects with every distinct string made anew on each call, as the module makes
// them: the distinct texts sliced from one joined string into a table, then read by index.
function withFreshTexts(results) {
  const indices = new Map();
  const places = [];
  let joined = '';
  const indexOf = (text) => {
    if (!indices.has(text)) {
      indices.set(text, places.length);
      places.push(joined.length, joined.length + text.length);
      joined += text;
    }
    return indices.get(text);
  };
  const c = columns(results);
  const slots = {};
  for (const name of ['ruleId', 'inputType', 'key', 'value']) {
    slots[name] = c[name].map((v) => (typeof v === 'string' ? indexOf(v) : -1));
  }
  for (const name of ['path', 'idsList']) slots[name] = c[name].map((texts) => texts.map(indexOf));
  const values = c.value;
  const scores = c.score;
  return () => {
    const table = [];
    for (let k = 0; k < places.length; k += 2) table.push(joined.slice(places[k], places[k + 1]));
    const n = scores.length;
    const out = new Array(n);
    for (let i = 0; i < n; ++i) {
      const value = slots.value[i];
      out[i] = {
        ruleId: table[slots.ruleId[i]], inputType: table[slots.inputType[i]],
        path: pick(table, slots.path[i]), key: table[slots.key[i]],
        value: value < 0 ? values[i] : table[value], score: scores[i],
        idsList: pick(table, slots.idsList[i]),
      };
    }
    return out;
  };
}

module.exports = { columns, build, withFreshTexts };
