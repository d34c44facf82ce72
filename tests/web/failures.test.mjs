// What goes wrong in a command is told in one message, in the window's
// words, and the text stays as it was; a click while a command runs is
// refused; a text too large for the page is refused at once.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, it} from 'node:test';

import {
  Session, clickAndWait, desktopDisguise, kFailure, desktopReveal, dismissMessage, editorBytes, fixturesDir, modelFile, openPage,
  pageDir, pasteText, readText, root, shownMessage, typePassphrase, waitCommandDone, waitReady, watchBusy,
  windowMessage, withOpenPage,
} from './support.mjs';

const kLetter = 'Meet me at the old mill at nine.\nBring the map.';
// A disguised text whose packed chunk was spoiled before it was framed: its
// checksums all match, and only Brotli's decoder finds it wrong
// (fixtures/damaged-chunk.c tells how it was made).
const kDamagedChunk = fs.readFileSync(path.join(root, 'tests/web/fixtures/damaged-chunk.txt'), 'utf8');
// The page holds at most this many bytes of text (1 MiB).
const kCapacity = 1 << 20;
const kTooLarge = 'Text exceeds memo capacity';
const kTooLargeLead = 'The text is too large for the editor.';
const kMost = 'the editor holds at most 1.0 MB (1048576 bytes).';
// What the page says of a text too large, before it is turned, and of a
// result too large.
const kTextTooLarge = `${kTooLarge}: the text is larger than the editor holds, at most 1.0 MB (1048576 bytes). ` +
                      'Shorten it, or turn it in parts.';
const kTurnedBackTooLarge = `${kTooLarge}: the text turned back is larger than the editor holds, at most 1.0 MB ` +
                            '(1048576 bytes). The desktop program holds larger texts: turn it back there.';
const kNoModel = 'The page could not fetch the language model it needs: try again once the network is back.';
const kNoDisguise = 'This text holds no disguised message.';
const kDamaged = 'This text was changed or cut short on its way, so it cannot be turned back.';
// What the window asks when UnVextrel meets a sealed text and has no
// passphrase.
const kAskPassphrase = 'The text is sealed with a passphrase. Type it to turn the text back.';
const kPassphrase = 'the owl flies at midnight over Hadley mill';

// Puts a large text in the page, as a paste would leave it: `lines` lines of
// `width` random letters and digits (which do not compress), made in the
// page itself.
async function pasteRandomLines(page, lines, width, seed = 1) {
  return page.$eval('#text', (area, lines, width, seed) => {
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
    let state = seed;
    const out = [];
    for (let l = 0; l < lines; l++) {
      let line = '';
      for (let c = 0; c < width; c++) {
        state ^= state << 13; state ^= state >>> 17; state ^= state << 5;
        line += alphabet[(state >>> 0) % alphabet.length];
      }
      out.push(line);
    }
    area.value = out.join('\n');
    area.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste'}));
    return area.value.length;
  }, lines, width, seed);
}

// A digest of the text in the page, so that large texts need not cross over.
async function textDigest(page) {
  return page.$eval('#text', async (area) => {
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(area.value));
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  });
}

describe('Failures are told in the window\'s words and lose nothing', () => {
  let page;
  withOpenPage((opened) => (page = opened));

  // Each case leaves a text in the page to turn back (and a passphrase in
  // its field, or none), and says what the window would tell: the failing
  // tool's line, or its own, or the whole message; and where the focus goes
  // once the message is closed, the button unless the passphrase is to be
  // put right.
  const cases = [
    {name: 'plain text', setUp: () => pasteText(page, kLetter), lead: kNoDisguise},
    {name: 'an empty text', setUp: () => pasteText(page, ''), lead: kNoDisguise},
    {
      name: 'a disguised text with a word changed',
      // Before its header is certain: no disguised text is found.
      lead: kNoDisguise,
      setUp: async () => {
        await pasteText(page, desktopDisguise(Buffer.from(kLetter)));
        await page.keyboard.down('Control');
        for (const key of ['Home', 'ArrowRight', 'ArrowRight', 'ArrowRight']) await page.keyboard.press(key);
        await page.keyboard.down('Shift');
        await page.keyboard.press('ArrowRight');
        await page.keyboard.up('Shift');
        await page.keyboard.up('Control');
        await page.keyboard.type('zigzag');
      },
    },
    {
      name: 'a disguised text cut short',
      lead: kDamaged,
      setUp: async () => {
        await pasteText(page, desktopDisguise(Buffer.from(kLetter.repeat(4))));
        await page.keyboard.down('Control');
        await page.keyboard.press('End');
        await page.keyboard.up('Control');
        await page.keyboard.down('Shift');
        for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowUp');
        await page.keyboard.up('Shift');
        await page.keyboard.press('Backspace');
      },
    },
    {name: 'a disguised text whose packed chunk does not unpack', setUp: () => pasteText(page, kDamagedChunk),
     lead: kDamaged},
    {
      name: 'a disguised text that holds more than the page takes',
      setUp: () => pasteText(page, desktopDisguise(Buffer.alloc(kCapacity + 1, 'a'))),
      told: kTurnedBackTooLarge,
      lead: kTooLargeLead,
    },
    {
      name: 'a sealed text with a wrong passphrase',
      lead: 'The passphrase does not open this text, or the text was changed on its way.',
      setUp: () => pasteText(page, desktopDisguise(Buffer.from(kLetter), kPassphrase)),
      passphrase: 'the owl flies at noon over Hadley mill',
      focus: 'passphrase',
    },
    {
      name: 'a sealed text and no passphrase',
      setUp: () => pasteText(page, desktopDisguise(Buffer.from(kLetter), kPassphrase)),
      shown: kAskPassphrase,
      focus: 'passphrase',
    },
  ];

  for (const {name, setUp, told, lead, passphrase, shown, focus = 'unvextrel'} of cases) {
    it(`UnVextrel on ${name}`, async () => {
      await setUp();
      await typePassphrase(page, passphrase);
      const before = await readText(page);
      const reason = told ?? desktopReveal(before, passphrase).said;
      assert.ok(reason, 'the desktop tools turned it back');
      assert.equal(await clickAndWait(page, 'UnVextrel'), shown ?? windowMessage('decode', reason, lead));
      assert.equal(await readText(page), before);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'message-ok');
      await dismissMessage(page);
      assert.equal(await page.evaluate(() => document.activeElement.id), focus);
    });
  }

  // The field would turn a pasted line break into something else, so that
  // the page sealed with another passphrase than the window and texto.exe:
  // the paste is refused whole, and the rule they share refuses what the
  // field keeps (a line separator) when Vextrel runs.
  it('refuses a passphrase pasted with a line break, and one the rule refuses seals nothing', async () => {
    await pasteText(page, kLetter);
    await typePassphrase(page, '');
    await page.evaluate(() => navigator.clipboard.writeText('x\nmuch longer strong words here 8841'));
    await page.focus('#passphrase');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV');
    await page.keyboard.up('Control');
    assert.equal(await page.$eval('#passphrase', (field) => field.value), '');
    assert.equal(await page.$eval('#status-text', (e) => e.textContent),
                 'The passphrase was not pasted: it holds a line break or another control character, ' +
                 'and a passphrase is one line.');
    await page.$eval('#passphrase', (field) => {
      field.value = 'x\u2028much longer strong words here 8841';
      field.dispatchEvent(new Event('input'));
    });
    assert.equal(await clickAndWait(page, 'Vextrel'), windowMessage('encode',
        'The passphrase holds a line break; a passphrase is one line (was more than one pasted?).',
        'This passphrase cannot be used: a passphrase is one line of characters you can see.'));
    await dismissMessage(page);
    assert.equal(await readText(page), kLetter);
    await typePassphrase(page, '');
  });

  it('Vextrel on a text whose disguise would be more than the page takes', async () => {
    // Random letters do not compress: their disguise runs to five or six
    // times their size.
    await pasteRandomLines(page, 2500, 79);
    const before = await textDigest(page);
    // How large the disguise is, the most the page holds, and what to do.
    const told = await clickAndWait(page, 'Vextrel');
    const [lead, failure, reason, end] = told.split('\n\n');
    assert.deepEqual([lead, failure, end], [kTooLargeLead, kFailure.encode, 'The text is as it was.']);
    assert.match(reason, /^Text exceeds memo capacity: the disguised text is \d+\.\d MB \(\d+ bytes\), and /);
    assert.ok(reason.endsWith(`${kMost} A disguise is several times as long as its text: disguise the text in ` +
                              'parts, one at a time.'), reason);
    assert.equal(await textDigest(page), before);
    await dismissMessage(page);
  });

  for (const [command, button] of [['encode', 'Vextrel'], ['decode', 'UnVextrel']]) {
    it(`${button} on a text larger than the page takes is refused`, async () => {
      await pasteRandomLines(page, (kCapacity >> 6) + 1, 63);
      const before = await textDigest(page);
      assert.equal(await clickAndWait(page, button), windowMessage(command, kTextTooLarge, kTooLargeLead));
      assert.equal(await textDigest(page), before);
      await dismissMessage(page);
    });
  }

  // Pastes after the letter, measured in the bytes the commands get: UTF-8,
  // each line break CR LF.
  const pastes = [
    {name: 'more characters than the page takes', pasted: 'y'.repeat(kCapacity), refused: true},
    {name: '600,000 "é", 1.2 MB of UTF-8', pasted: 'é'.repeat(600000), refused: true},
    {name: '540,000 line breaks, 1.08 MB as CR LF', pasted: '\n'.repeat(540000), refused: true},
    {name: '500,000 "é", 1 MB of UTF-8 that fits', pasted: 'é'.repeat(500000), refused: false},
  ];
  for (const {name, pasted, refused} of pastes) {
    it(`a paste of ${name} is ${refused ? 'refused' : 'taken'}`, async () => {
      await pasteText(page, kLetter);
      await page.evaluate((text) => navigator.clipboard.writeText(text), pasted);
      await page.keyboard.press('End');
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyV');
      await page.keyboard.up('Control');
      if (!refused) {
        await page.waitForFunction((length) => document.getElementById('text').value.length === length, {},
                                   kLetter.length + pasted.length);
        assert.ok(await readText(page) === kLetter + pasted, 'the text with the paste');
        assert.equal(await shownMessage(page), null);
        return;
      }
      await page.waitForFunction(() => document.getElementById('message').open);
      assert.equal(await shownMessage(page),
                   `${kTooLargeLead}\n\nThe text could not be pasted.\n\n${kTooLarge}\n\nThe text is as it was.`);
      assert.equal(await readText(page), kLetter);
      await dismissMessage(page);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'text');
    });
  }

  it('a click while a command runs is refused, and the text cannot change under it', async () => {
    await pasteRandomLines(page, 1200, 60);
    const text = await readText(page);
    await watchBusy(page);
    // Three clicks in a row, the second and third while the first runs.
    await page.evaluate(() => {
      for (const id of ['vextrel', 'vextrel', 'unvextrel']) document.getElementById(id).click();
    });
    assert.equal(await page.$eval('#form', (form) => form.getAttribute('aria-busy')), 'true');
    assert.equal(await page.$eval('#text', (area) => area.readOnly), true);
    await page.keyboard.type('typed meanwhile');
    await waitCommandDone(page);
    // One command ran: the text is the disguise of the text as it was.
    assert.deepEqual(await page.evaluate(() => window.busyLog), ['true', 'false'], 'one command');
    const disguised = await readText(page);
    assert.ok(disguised === desktopDisguise(Buffer.from(text.replace(/\n/g, '\r\n'))),
              'the text is the disguise of the text before the clicks');
    assert.equal(await page.$eval('#text', (area) => area.readOnly), false);
  });

  it('has nothing go wrong in the page', () => assert.deepEqual(page.errors, []));
});

// Where the page's Brotli lacks the decoder's fix (the archive served only an
// older source), each command runs in a fresh instance of the module; with
// the fix, all run in one. The two builds differ in build.js's rule alone:
// each is checked, whichever source this build had, the other as a copy of
// the page with the rule turned.
describe('Each command in a module of its own, where the page\'s Brotli lacks the decoder\'s fix', () => {
  const kRule = /^const kFreshModulePerCommand = (true|false);$/m;
  const builtJs = fs.readFileSync(path.join(pageDir, 'build.js'), 'utf8');
  const built = builtJs.match(kRule)?.[1];

  for (const fresh of [true, false]) {
    it(`${fresh ? 'without' : 'with'} the fix, runs each command in ${fresh ? 'a fresh instance' : 'the same one'}`,
       async () => {
         let dir = pageDir;
         if (String(fresh) !== built) {
           dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-page-'));
           fs.cpSync(pageDir, dir, {recursive: true});
           fs.writeFileSync(path.join(dir, 'build.js'), builtJs.replace(kRule, `const kFreshModulePerCommand = ${fresh};`));
         }
         const session = await Session.start({dir});
         try {
           const page = await session.newPage();
           await openPage(page, session.url);
           // Every file the page keeps for use offline kept: what reaches the
           // server from now on, the page asked for.
           await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 60000});
           const worker = page.workers().at(-1);
           assert.equal(await worker.evaluate(() => kFreshModulePerCommand), fresh);
           const first = await worker.evaluate(() => instances);
           const from = session.proxy.log.length;
           // A disguise, then a reveal of a crafted text, then a disguise again.
           await pasteText(page, kLetter);
           assert.equal(await clickAndWait(page, 'Vextrel'), null);
           await pasteText(page, kDamagedChunk);
           assert.equal(await clickAndWait(page, 'UnVextrel'),
                        windowMessage('decode', desktopReveal(kDamagedChunk).said, kDamaged));
           await dismissMessage(page);
           await pasteText(page, kLetter);
           assert.equal(await clickAndWait(page, 'Vextrel'), null);
           assert.equal(await readText(page), desktopDisguise(editorBytes(kLetter)));
           // A fresh instance after each of the three, made once the page is
           // idle, of the module and models the page has: no request for them.
           await worker.evaluate(() => started);
           assert.equal(await worker.evaluate(() => instances) - first, fresh ? 3 : 0);
           const origin = new URL(session.url).origin;
           const asked = session.proxy.log.slice(from).filter((url) => url.startsWith(origin));
           assert.deepEqual(asked.filter((url) => !url.endsWith('/sw.js')), []);
           assert.deepEqual(page.errors, []);
         } finally {
           await session.close();
           if (dir !== pageDir) fs.rmSync(dir, {recursive: true, force: true});
         }
       });
  }
});

describe('A language model that cannot be fetched', () => {
  let session;
  let dir;
  // Where a model of the page stands, and where it is kept out of reach.
  const served = (name) => path.join(dir, modelFile(name));
  const away = (name) => path.join(dir, path.basename(modelFile(name)));
  const notLoaded = (name) => `The language model could not be loaded: ${modelFile(name).slice(1)}: 404 Not Found`;
  before(async () => {
    // The page as built, its models not (yet) there.
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-page-'));
    fs.cpSync(pageDir, dir, {recursive: true});
    for (const name of ['novels', 'english']) fs.renameSync(served(name), away(name));
    session = await Session.start({dir});
  });
  after(async () => {
    await session.close();
    fs.rmSync(dir, {recursive: true, force: true});
  });

  it('the newest format\'s, fetched at once, is told, and fetched again by the next command', async () => {
    const page = await session.newPage();
    await page.goto(session.url);
    await page.waitForFunction(() => document.getElementById('status-text').textContent.includes('could not'));
    assert.equal(await page.$eval('#status-text', (e) => e.textContent), `${notLoaded('novels')}. A command tries again.`);
    await pasteText(page, kLetter);
    assert.equal(await clickAndWait(page, 'Vextrel'), windowMessage('encode', notLoaded('novels'), kNoModel));
    await dismissMessage(page);
    assert.equal(await readText(page), kLetter);
    fs.renameSync(away('novels'), served('novels'));
    assert.equal(await clickAndWait(page, 'Vextrel'), null);
    assert.equal(await readText(page), desktopDisguise(Buffer.from(kLetter.replace(/\n/g, '\r\n'))));
    await waitReady(page);
  });

  it('format 2\'s, fetched for a text of that format, is told, and fetched again by the next command', async () => {
    // The newest format's model is there again (the test before).
    const page = await session.newPage();
    await openPage(page, session.url);
    const fixture = path.join(fixturesDir, 'format2', 'letter');
    const text = fs.readFileSync(`${fixture}.txt`, 'utf8');
    await pasteText(page, text);
    assert.equal(await clickAndWait(page, 'UnVextrel'), windowMessage('decode', notLoaded('english'), kNoModel));
    await dismissMessage(page);
    assert.equal(await readText(page), text);
    fs.renameSync(away('english'), served('english'));
    assert.equal(await clickAndWait(page, 'UnVextrel'), null);
    assert.equal(await readText(page), fs.readFileSync(`${fixture}.data`, 'utf8'));
  });
});
