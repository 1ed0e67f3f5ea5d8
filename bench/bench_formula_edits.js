// hyperformula's side of bench_formula_edits.py: builds the book it is given and prints the seconds
// of each job as JSON. Run by the Python script with NODE_PATH at the build folder's node_modules.
"use strict";
const { HyperFormula } = require("hyperformula");

const book = JSON.parse(process.argv[2]);
const rows = Number(process.argv[3]);
const edits = Number(process.argv[4]);

function inputValue(n, k) {
  return book.input === "text" ? `key ${(n * 7919) % 100003} ${k}` : n + k * 0.5;
}
const fill = (text, r) => text.replace(/\{r\}/g, String(r)).replace(/\{rows\}/g, String(rows));

const data = [];
for (let n = 0; n < rows; ++n) data.push([inputValue(n, 0), ...book.row.map((f) => fill(f, n + 1))]);
if (book.total) data[0].push(null, fill(book.total, 0));
const hf = HyperFormula.buildFromArray(data, { licenseKey: "gpl-v3", maxRows: rows + 1 });
const sheet = hf.getSheetId(hf.getSheetNames()[0]);
const at = [];
for (let i = 0; i <= edits; ++i) at.push(1 + ((i * 7919) % (rows - 1)));

function timed(edit) {
  const start = process.hrtime.bigint();
  edit();
  return Number(process.hrtime.bigint() - start) / 1e9;
}
function median(values) {
  const v = values.slice().sort((a, b) => a - b);
  const m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}
const put = (row, col, value) => hf.setCellContents({ sheet, row, col }, [[value]]);
const later = at.slice(1);
const times = { full: null };
times.first = timed(() => put(at[0], 0, inputValue(at[0], 1)));
times.later = median(later.map((n) => timed(() => put(n, 0, inputValue(n, 2)))));
times.first_set = timed(() => put(at[0], 6, fill(book.set, at[0] + 1)));
times.set = median(later.map((n) => timed(() => put(n, 6, fill(book.set, n + 1)))));
times.change = median(later.map((n) => timed(() => put(n, 1, fill(book.change, n + 1)))));
times.clear = median(later.map((n) => timed(() => put(n, 2, null))));
for (const [what, insert, remove] of [
  ["row", (n) => hf.addRows(sheet, [n, 1]), (n) => hf.removeRows(sheet, [n, 1])],
  ["column", () => hf.addColumns(sheet, [1, 1]), () => hf.removeColumns(sheet, [1, 1])],
]) {
  const inserted = [];
  const removed = [];
  for (const n of later) {
    inserted.push(timed(() => insert(n)));
    removed.push(timed(() => remove(n)));
  }
  times[`insert_${what}`] = median(inserted);
  times[`delete_${what}`] = median(removed);
}
console.log(JSON.stringify(times));
