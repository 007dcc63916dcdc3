// Writes the phrase boundaries that BudouX's own parser finds in each input line, for the
// test that checks our reader of the same model (tests/render/phrase_model_test.cpp).
// Usage: npm pack budoux && tar xzf budoux-*.tgz
//        node tools/text/phrase_reference.js package < sentences.txt > tests/render/data/phrase_boundaries_ja.tsv
// Input: UTF-8, one sentence a line. Output: sentence<TAB>boundaries, comma-separated.
const path = require('path');
const dir = path.resolve(process.argv[2] || 'package');
const {Parser} = require(path.join(dir, 'dist/parser.js'));
const {model} = require(path.join(dir, 'dist/data/models/ja.js'));
const parser = new Parser(model);
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((l) => l.length > 0);
for (const line of lines) console.log(line + '\t' + parser.parseBoundaries(line).join(','));
