// Texts go through the page and come back exact, and the page and the
// desktop program read each other's disguised texts: the page's disguise is
// the very text the desktop program makes of the same text, and each reveals
// what the other made.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {describe, it} from 'node:test';

import {
  clickAndWait, desktopDisguise, desktopDisguiseTold, desktopReveal, dismissMessage, editorBytes, fixturesDir, kMarker,
  modelFile,
  modelsAsked, pasteText, readText, typePassphrase, typeText, withOpenPage,
} from './support.mjs';

// Random characters from every plane a person may paste: ASCII, accented
// Latin, Greek, Cyrillic, Hebrew and Arabic (right to left), CJK, combining
// marks, emoji beyond the first plane, and line breaks.
function randomText(length, seed) {
  const random = crypto.createHash('sha256').update(String(seed)).digest();
  let state = random.readUInt32LE(0) || 1;
  const next = (n) => {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state % n;
  };
  const ranges = [[0x20, 0x7e], [0xa0, 0x24f], [0x370, 0x3ff], [0x400, 0x4ff], [0x5d0, 0x5ea], [0x620, 0x64a],
                  [0x300, 0x36f], [0x4e00, 0x9fff], [0x1f300, 0x1f64f], [0x10000, 0x1007f]];
  let text = '';
  while (text.length < length) {
    if (next(40) === 0) { text += '\n'; continue; }
    const [low, high] = ranges[next(ranges.length)];
    text += String.fromCodePoint(low + next(high - low + 1));
  }
  return text;
}

const kLetter = 'Dear Anna,\nMeet me by the old bridge at noon. Bring the map.\n\nLove, Jo';

const kTexts = [
  {name: 'a short letter, typed', text: kLetter, enter: typeText},
  {name: 'Unicode, pasted', text: 'café €5 😀 — naïve “quotes” ½\nשלום, مرحبا, 日本語, Ελληνικά\n\tTab\u00a0NBSP\u2028LS', enter: pasteText},
  {name: 'random characters from many scripts, pasted', text: randomText(3000, 1), enter: pasteText},
  {name: 'an empty text', text: '', enter: pasteText},
  {name: 'only line breaks', text: '\n\n\n', enter: pasteText},
];

describe('Round trips in the page', () => {
  let page;
  withOpenPage((opened) => (page = opened));

  for (const {name, text, enter} of kTexts) {
    it(`gives back ${name}, exactly, and makes the desktop program's disguise`, async () => {
      await enter(page, text);
      assert.equal(await readText(page), text);
      assert.equal(await clickAndWait(page, 'Vextrel'), null);
      const disguised = await readText(page);
      assert.equal(disguised, desktopDisguise(editorBytes(text)));
      assert.equal(await clickAndWait(page, 'UnVextrel'), null);
      assert.equal(await readText(page), text);
    });
  }

  it('keeps a first line "BEGIN" the text itself had', async () => {
    const text = 'BEGIN\nthe rest';
    await pasteText(page, text);
    await clickAndWait(page, 'Vextrel');
    await clickAndWait(page, 'UnVextrel');
    assert.equal(await readText(page), text);
  });

  it('has nothing go wrong in the page', () => assert.deepEqual(page.errors, []));
});

describe('Desktop-made texts reveal in the page', () => {
  let page;
  let session;
  let loaded;  // the server's log as the page was ready
  withOpenPage((opened, its) => {
    page = opened;
    session = its;
    loaded = session.proxy.log.length;
  });

  // Texts made by texto.exe, with the bytes they carry, and the models the
  // page has fetched since it loaded once it revealed them: the first
  // format's words are compiled in; format 2's model comes with the first
  // text that needs it, once; the third format's, under its first rules for
  // marks and under today's, needs the model the page loaded. A folder of
  // sealed texts holds their passphrase too, typed into the field to reveal
  // them and taken out again before they are disguised anew.
  const formats = [['format1', []], ['format2', ['english']], ['format3', ['english']], ['format3-dialogue', ['english']],
                   ['format3-sealed', ['english']]];
  for (const [format, models] of formats) {
    const folder = path.join(fixturesDir, format);
    const passphraseFile = path.join(folder, 'passphrase.txt');
    const passphrase = fs.existsSync(passphraseFile) ? fs.readFileSync(passphraseFile, 'utf8').replace(/\r?\n$/, '') : '';
    for (const file of fs.readdirSync(folder).filter((f) => f.endsWith('.txt') && f !== 'passphrase.txt').sort()) {
      it(`${format}/${file}`, async () => {
        const data = fs.readFileSync(path.join(folder, file.replace(/\.txt$/, '.data')));
        await pasteText(page, fs.readFileSync(path.join(folder, file), 'utf8'));
        await typePassphrase(page, passphrase);
        assert.equal(await clickAndWait(page, 'UnVextrel'), null);
        await typePassphrase(page, '');
        assert.deepEqual(modelsAsked(session, loaded), models.map(modelFile));
        const shown = await readText(page);
        // The window shows the bytes up to a NUL, with CR LF line breaks;
        // valid UTF-8 shows as its characters.
        let bytes = data.subarray(0, data.includes(0) ? data.indexOf(0) : data.length);
        bytes = Buffer.from(bytes.toString('latin1').replace(/\r\n|\r|\n/g, '\r\n'), 'latin1');
        if (!bytes.toString('latin1').match(/[\x80-\xff]/) || Buffer.from(bytes.toString('utf8')).equals(bytes))
          assert.equal(shown, bytes.toString('utf8').replace(/\r\n/g, '\n'));
        // Whatever they are, the page holds those very bytes: its disguise
        // of them is the desktop program's, and reveals to them.
        assert.equal(await clickAndWait(page, 'Vextrel'), null);
        const again = await readText(page);
        assert.equal(again, desktopDisguise(bytes));
        assert.deepEqual(desktopReveal(again).bytes, Buffer.concat([kMarker, bytes]));
      });
    }
  }

  it('random bytes disguised on the desktop, revealed and disguised again in the page', async () => {
    // Any bytes but NUL, with lone CR and LF made CR LF as the editor makes them.
    const raw = crypto.createHash('sha512').update('random bytes').digest();
    let bytes = Buffer.concat(Array.from({length: 32}, (_, i) =>
      crypto.createHash('sha512').update(raw).update(String(i)).digest())).filter((b) => b !== 0);
    bytes = Buffer.from(Buffer.from(bytes).toString('latin1').replace(/\r\n|\r|\n/g, '\r\n'), 'latin1');
    const desktopText = desktopDisguise(bytes);
    await pasteText(page, desktopText);
    assert.equal(await clickAndWait(page, 'UnVextrel'), null);
    assert.equal(await clickAndWait(page, 'Vextrel'), null);
    assert.equal(await readText(page), desktopText);
  });
});

describe('Page-made texts reveal with the desktop tools', () => {
  let page;
  withOpenPage((opened) => (page = opened), {width: 360, height: 740});

  for (const {name, text} of kTexts.filter((t) => t.text)) {
    it(name, async () => {
      await pasteText(page, text);
      await clickAndWait(page, 'Vextrel');
      const revealed = desktopReveal(await readText(page));
      assert.deepEqual(revealed, {bytes: Buffer.concat([kMarker, editorBytes(text)])});
    });
  }

  it('a long letter, whose lines the mail re-wrapped, still reveals', async () => {
    const text = fs.readFileSync(path.join(fixturesDir, 'format2', 'long-letter.data'), 'utf8');
    await pasteText(page, text);
    await clickAndWait(page, 'Vextrel');
    const rewrapped = (await readText(page)).replace(/\n(?!\n)/g, ' ').replace(/(.{40,50}) /g, '$1\n');
    assert.deepEqual(desktopReveal(rewrapped), {bytes: Buffer.concat([kMarker, editorBytes(text)])});
  });
});

describe('Sealed with a passphrase, in the page and across to the desktop', () => {
  let page;
  withOpenPage((opened) => (page = opened));

  // Passphrases as people type them: its bytes are the UTF-8 of what was
  // typed, in the page as in texto.exe's passphrase file; a weak one is
  // warned of, in the page as texto.exe warns.
  const kPassphrases = [
    {name: 'a long one', passphrase: 'the owl flies at midnight over Hadley mill'},
    {name: 'one beyond ASCII', passphrase: 'Grüße aus Köln, 東京 — ½ 🐎 ok'},
    {name: 'a weak one', passphrase: 'abc'},
  ];
  for (const {name, passphrase} of kPassphrases) {
    it(`${name}: seals, reveals in the page and with texto.exe, and texto.exe's sealed text in the page`,
       async () => {
      await pasteText(page, kLetter);
      await typePassphrase(page, passphrase);
      assert.equal(await page.$eval('#seal-sign', (sign) => sign.hidden), false, 'the sign says Vextrel seals');
      assert.equal(await clickAndWait(page, 'Vextrel'), null);
      const sealed = await readText(page);
      // Sealed: not the unsealed disguise, and a new text each time.
      const {told} = desktopDisguiseTold(editorBytes(kLetter), passphrase);
      assert.notEqual(sealed, desktopDisguise(editorBytes(kLetter)));
      const warning = told.match(/^texto\.exe: warning: (.*)$/m)?.[1];
      assert.equal(await page.$eval('#status-text', (e) => e.textContent),
                   warning ? `Sealed, but ${warning}.` : 'Ready. What you type stays on this machine.');
      assert.deepEqual(desktopReveal(sealed, passphrase), {bytes: Buffer.concat([kMarker, editorBytes(kLetter)])});
      assert.equal(await clickAndWait(page, 'UnVextrel'), null);
      assert.equal(await readText(page), kLetter);
      await pasteText(page, kLetter);
      assert.equal(await clickAndWait(page, 'Vextrel'), null);
      assert.notEqual(await readText(page), sealed, 'the same letter sealed again is another text');
      // The desktop's sealed text, in the page.
      await pasteText(page, desktopDisguise(editorBytes(kLetter), passphrase));
      assert.equal(await clickAndWait(page, 'UnVextrel'), null);
      assert.equal(await readText(page), kLetter);
    });
  }

  // Anyone can write a text that is not sealed: with a passphrase set it is
  // still turned back, and the page says so, as the window does.
  it('turns back a text that is not sealed with a passphrase set, and says anyone could have written it', async () => {
    await pasteText(page, desktopDisguise(editorBytes(kLetter)));
    await typePassphrase(page, kPassphrases[0].passphrase);
    assert.equal(await clickAndWait(page, 'UnVextrel'),
                 'This text was not sealed: anyone could have written it.\n\nThe text was turned back.\n\n' +
                 'texto.exe: warning: Z.txt: not sealed, although a passphrase was given: anyone could have written it');
    assert.equal(await readText(page), kLetter);
    await dismissMessage(page);
  });

  it('with the field emptied, disguises as before, with no sign', async () => {
    await typePassphrase(page, '');
    assert.equal(await page.$eval('#seal-sign', (sign) => sign.hidden), true);
    await pasteText(page, kLetter);
    assert.equal(await clickAndWait(page, 'Vextrel'), null);
    assert.equal(await readText(page), desktopDisguise(editorBytes(kLetter)));
  });

  it('has nothing go wrong in the page', () => assert.deepEqual(page.errors, []));
});
