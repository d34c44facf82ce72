// The page's figures, in headless Chromium over the built page (out/web):
//   - the first disguise of a 1 KB letter on a freshly loaded page, click to
//     result shown (goal: at most 200 ms), and the reveal after it; where the
//     page runs each command in a fresh module instance, how long making one
//     takes (each command is clicked once the page is idle again, as a
//     person's next click comes);
//   - what a first visit downloads: each file raw, and what gzip and Brotli
//     would make of it on the wire; and the same for the older formats'
//     models, which come only with a text of their format;
//   - how long the text area takes to show texts of growing size (why the
//     page takes 1 MiB of text at most), and, on a phone, texts of lines
//     that wrap and are shaded;
//   - the first disguise of that letter sealed with a passphrase on a
//     freshly loaded page, and its reveal: each derives the key from the
//     passphrase once (goal: at most 2 s for the first command).
// Run after scripts/web --build-only and npm ci:
//   node bench/web/page.mjs [ROUNDS]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {Session, fixturesDir, openPage, pageDir, recordRequests} from '../../tests/web/support.mjs';

const rounds = Number(process.argv[2] || 7);

// The first kilobyte of a letter, cut at a word.
const letter = (() => {
  const text = fs.readFileSync(path.join(fixturesDir, 'format2', 'long-letter.data'), 'utf8');
  return text.slice(0, text.lastIndexOf(' ', 1024));
})();

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Clicks a button from inside the page and times it until the result is in
// the text area and the page has painted it.
function timeCommand(page, id) {
  return page.evaluate((id) => new Promise((resolve) => {
    const form = document.getElementById('form');
    let start;
    const watch = new MutationObserver(() => {
      if (form.getAttribute('aria-busy') !== 'false') return;
      watch.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
    });
    watch.observe(form, {attributes: true, attributeFilter: ['aria-busy']});
    start = performance.now();
    document.getElementById(id).click();
  }), id);
}

// Waits until the page's worker has made the instance the next command runs in.
async function idle(page) {
  await page.workers().at(-1).evaluate(() => started);
}

async function setText(page, text) {
  await page.$eval('#text', (area, value) => { area.value = value; }, text);
}

async function setPassphrase(page, passphrase) {
  await page.$eval('#passphrase', (field, value) => {
    field.value = value;
    field.dispatchEvent(new InputEvent('input'));
  }, passphrase);
}

const session = await Session.start();
try {
  // First visit: what is downloaded.
  const first = await session.newPage();
  const requests = await recordRequests(first, session);
  const loadStart = Date.now();
  await openPage(first, session.url);
  await first.waitForFunction(() => navigator.serviceWorker.controller !== null);
  const firstVisitMs = Date.now() - loadStart;
  const origin = new URL(session.url).origin;
  const files = [...new Set(requests.page().filter((u) => u.startsWith(origin)).map((u) => new URL(u).pathname))];
  let raw = 0, gz = 0, br = 0;
  const row = (file) => {
    const bytes = fs.readFileSync(path.join(pageDir, file.endsWith('/') ? `${file}index.html` : file));
    const g = zlib.gzipSync(bytes, {level: 9}).length;
    const b = zlib.brotliCompressSync(bytes, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11}}).length;
    return {sizes: [bytes.length, g, b],
            text: `  ${file.padEnd(40)} ${String(bytes.length).padStart(9)} ${String(g).padStart(9)} ${String(b).padStart(9)}`};
  };
  const rows = [];
  for (const file of files) {
    const {sizes, text} = row(file);
    raw += sizes[0]; gz += sizes[1]; br += sizes[2];
    rows.push(text);
  }
  console.log('First visit: the files the page and its worker fetch (bytes: raw, gzip -9, Brotli 11)');
  console.log(rows.join('\n'));
  console.log(`  ${'total'.padEnd(40)} ${String(raw).padStart(9)} ${String(gz).padStart(9)} ${String(br).padStart(9)}`);
  console.log(`  (the service worker asks again for the files of the page shell to keep them; a host that`);
  console.log(`   answers with ETag or Last-Modified answers those with "not modified")`);
  console.log(`  ready for a command after ${firstVisitMs} ms (model fetched from this machine)`);
  // The models of older formats, fetched only when a text of theirs is revealed.
  const later = fs.readdirSync(path.join(pageDir, 'models')).map((f) => `/models/${f}`).filter((f) => !files.includes(f));
  if (later.length) {
    console.log('Not fetched at the first visit; each fetched once a text of its format is revealed:');
    for (const file of later) console.log(row(file).text);
  }
  await first.browserContext().close();

  // The first disguise on a loaded page.
  const firsts = [];
  const reveals = [];
  const warm = [];
  const fresh = [];
  for (let i = 0; i < rounds; i++) {
    const page = await session.newPage();
    await openPage(page, session.url);
    await setText(page, letter);
    firsts.push(await timeCommand(page, 'vextrel'));
    await idle(page);
    reveals.push(await timeCommand(page, 'unvextrel'));
    for (let k = 0; k < 3; k++) {
      await idle(page);
      await setText(page, letter);
      warm.push(await timeCommand(page, 'vextrel'));
    }
    const worker = page.workers().at(-1);
    if (await worker.evaluate(() => kFreshModulePerCommand)) {
      await idle(page);
      fresh.push(await worker.evaluate(async () => {
        const start = performance.now();
        await (started = freshInstance());
        return performance.now() - start;
      }));
    }
    await page.browserContext().close();
  }
  const fmt = (v) => `median ${median(v).toFixed(0)} ms, max ${Math.max(...v).toFixed(0)} ms`;
  console.log(`\nA ${Buffer.byteLength(letter)}-byte letter, click to result shown, ${rounds} freshly loaded pages:`);
  console.log(`  first disguise: ${fmt(firsts)}`);
  console.log(`  its reveal:     ${fmt(reveals)}`);
  console.log(`  later disguises: ${fmt(warm)}`);
  if (fresh.length) console.log(`  a fresh module instance, made after each command: ${fmt(fresh)}`);

  // Sealed: the same letter with a passphrase, the first command on a
  // freshly loaded page.
  const sealed = [];
  const unsealed = [];
  for (let i = 0; i < rounds; i++) {
    const page = await session.newPage();
    await openPage(page, session.url);
    await setText(page, letter);
    await setPassphrase(page, 'the owl flies at midnight over Hadley mill');
    sealed.push(await timeCommand(page, 'vextrel'));
    await idle(page);
    unsealed.push(await timeCommand(page, 'unvextrel'));
    if (await page.$eval('#text', (area) => area.value) !== letter) throw new Error('the sealed letter did not come back');
    await page.browserContext().close();
  }
  console.log(`\nThe letter sealed with a passphrase, ${rounds} freshly loaded pages (each derives the key once,\n` +
              '  Argon2id at 64 MiB and 3 passes: the most of each time, and what one guess costs here):');
  console.log(`  first disguise, sealed: ${fmt(sealed)}`);
  console.log(`  its reveal:             ${fmt(unsealed)}`);

  // The text area itself.
  const page = await session.newPage();
  await openPage(page, session.url);
  console.log('\nThe text area showing a text of lines of 64 characters (set to shown):');
  for (const size of [256 << 10, 1 << 20, 4 << 20]) {
    const ms = await page.$eval('#text', (area, size) => new Promise((resolve) => {
      const text = ('x'.repeat(63) + '\n').repeat(size / 64);
      const start = performance.now();
      area.value = text;
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
    }), size);
    console.log(`  ${String(size >> 10).padStart(5)} KiB: ${ms.toFixed(0)} ms`);
  }

  // On a phone, lines too long for it wrap, every other one shaded: the
  // rows of each are measured as the text comes in (as a paste brings it).
  await page.setViewport({width: 360, height: 640});
  console.log('\nOn a 360 px phone, a pasted text of lines of 60 characters, wrapped and shaded:');
  for (const lines of [100, 500, 2000]) {
    const ms = await page.$eval('#text', (area, lines) => new Promise((resolve) => {
      const line = 'the owl flies at midnight over the mill, and the map is hid';
      const text = Array.from({length: lines}, (_, i) => line.slice(i % 7)).join('\n');
      const start = performance.now();
      area.value = text;
      area.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste'}));
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
    }), lines);
    console.log(`  ${String(lines).padStart(5)} lines: ${ms.toFixed(0)} ms`);
  }
} finally {
  await session.close();
}
