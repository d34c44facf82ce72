// The page as the window is: the same names and descriptions for a screen
// reader, every control reached and pressed from the keyboard with the focus
// plain to see, and a layout that fits a phone as well as a desktop.
import assert from 'node:assert/strict';
import {describe, it} from 'node:test';

import {
  clickAndWait, copyAndWait, desktopDisguise, dismissMessage, editorBytes, openPage, pasteText, readText, shownMessage,
  typeText, waitCommandDone, watchBusy, withOpenPage,
} from './support.mjs';

const kTitle = 'Vextrel- A TextTo Interface';
const kControls = [
  {id: 'text', role: 'textbox', name: 'Text',
   description: 'The text to disguise, or disguised text to turn back into the original'},
  {id: 'vextrel', role: 'button', name: 'Vextrel', description: 'Turns the text into disguised English prose'},
  {id: 'unvextrel', role: 'button', name: 'UnVextrel', description: 'Turns disguised text back into the original'},
  {id: 'copy', role: 'button', name: 'Copy', description: 'Copies the whole text to the clipboard'},
  {id: 'passphrase', role: 'textbox', name: 'Passphrase',
   description: 'Optional: with a passphrase Vextrel seals the text, and only that passphrase turns it back'},
  {id: 'show-passphrase', role: 'button', name: 'Show', description: 'Shows the passphrase as it is typed'},
];
// What a first visit reads above the buttons.
const kIntro = 'Vextrel turns your text into ordinary-looking English prose; UnVextrel turns that prose back into ' +
  'your text.';

function flatten(node, out = []) {
  out.push(node);
  for (const child of node.children || []) flatten(child, out);
  return out;
}

// WCAG's contrast ratio of two CSS colours given as rgb()/rgba().
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, bl] = css.match(/[\d.]+/g).slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

async function focused(page) {
  return page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
}

describe('Accessible as the window is', () => {
  let page;
  withOpenPage((opened) => (page = opened));

  it('has the window\'s title, names, descriptions and tooltips, and says what it does', async () => {
    assert.equal(await page.title(), kTitle);
    // The title shows as the page's one heading, first, above what it does.
    assert.deepEqual(await page.$$eval('h1', (all) => all.map((h) => h.textContent)), [kTitle]);
    const heading = flatten(await page.accessibility.snapshot()).find((n) => n.role === 'heading');
    assert.deepEqual({name: heading?.name, level: heading?.level}, {name: kTitle, level: 1});
    assert.equal(await page.$eval('#intro', (e) => e.textContent.replace(/\s+/g, ' ')), kIntro);
    const nodes = flatten(await page.accessibility.snapshot({interestingOnly: false}));
    for (const {id, role, name, description} of kControls) {
      const node = nodes.find((n) => n.role === role && n.name === name);
      assert.ok(node, `${role} "${name}"`);
      assert.equal(node.description?.replace(/\s+/g, ' '), description, `${name}'s description`);
      if (role === 'button') assert.equal(await page.$eval(`#${id}`, (e) => e.title), description, `${name}'s tooltip`);
    }
  });

  it('is used from the keyboard alone: Tab to each control in the window\'s order, Enter and Space press', async () => {
    await page.reload();
    await openPage(page, page.url());
    const order = [];
    for (let i = 0; i < kControls.length; i++) {
      await page.keyboard.press('Tab');
      order.push(await focused(page));
    }
    assert.deepEqual(order, kControls.map(({id}) => id));
    await page.keyboard.down('Shift');
    for (let i = 1; i < kControls.length; i++) await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focused(page), 'text');
    await page.keyboard.type('Meet me at noon.');
    await page.keyboard.press('Tab');
    await watchBusy(page);
    await page.keyboard.press('Enter');
    await waitCommandDone(page);
    assert.notEqual(await readText(page), 'Meet me at noon.');
    assert.equal(await focused(page), 'vextrel', 'the focus stays on the button pressed');
    await page.keyboard.press('Tab');
    await watchBusy(page);
    await page.keyboard.press('Space');
    await waitCommandDone(page);
    assert.equal(await readText(page), 'Meet me at noon.');
    assert.equal(await focused(page), 'unvextrel');
  });

  it('masks the passphrase unless Show is pressed, and signs that Vextrel seals while it holds one', async () => {
    const state = () => page.evaluate(() => ({
      type: document.getElementById('passphrase').type,
      pressed: document.getElementById('show-passphrase').getAttribute('aria-pressed'),
      sign: document.getElementById('seal-sign').hidden ? null : document.getElementById('seal-sign').textContent,
    }));
    assert.deepEqual(await state(), {type: 'password', pressed: 'false', sign: null});
    assert.equal(await page.$eval('#passphrase', (field) => field.autocomplete), 'off');
    await page.focus('#passphrase');
    await page.keyboard.type('owl');
    assert.deepEqual(await state(), {type: 'password', pressed: 'false', sign: 'Vextrel seals'});
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'show-passphrase');
    await page.keyboard.press('Space');
    assert.deepEqual(await state(), {type: 'text', pressed: 'true', sign: 'Vextrel seals'});
    await page.click('#show-passphrase');
    assert.deepEqual(await state(), {type: 'password', pressed: 'false', sign: 'Vextrel seals'});
    await page.focus('#passphrase');
    for (let i = 0; i < 3; i++) await page.keyboard.press('Backspace');
    assert.deepEqual(await state(), {type: 'password', pressed: 'false', sign: null});
  });

  it('shows a message as an alert that the keyboard reads and closes, the focus back where it was', async () => {
    await typeText(page, 'plain words');
    await page.focus('#unvextrel');
    await watchBusy(page);
    await page.keyboard.press('Enter');
    await waitCommandDone(page);
    assert.equal(await focused(page), 'message-ok');
    const nodes = flatten(await page.accessibility.snapshot({interestingOnly: false}));
    const box = nodes.find((n) => n.role === 'alertdialog');
    assert.ok(box, 'an alert dialog');
    assert.equal(box.name, 'vextrel');
    // A screen reader gets the message's text (its line breaks as spaces).
    assert.match(box.description,
                 /^This text holds no disguised message\. The text could not be turned back\. texto\.exe: .+ The text is as it was\.$/);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('message').open);
    assert.equal(await focused(page), 'unvextrel');
  });

  for (const scheme of ['light', 'dark']) {
    it(`rings the control with the focus plainly, in a ${scheme} scheme`, async () => {
      await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
      await page.bringToFront();
      for (const {id} of kControls) {
        // Into the text by a click, on to the buttons by Tab.
        if (id === 'text') await page.click('#text');
        else await page.keyboard.press('Tab');
        assert.equal(await focused(page), id);
        const ring = await page.$eval(`#${id}`, (e) => {
          const style = getComputedStyle(e);
          return {style: style.outlineStyle, width: parseFloat(style.outlineWidth), color: style.outlineColor,
                  around: getComputedStyle(document.body).backgroundColor};
        });
        assert.equal(ring.style, 'solid', id);
        assert.ok(ring.width >= 2, `${id}: ${ring.width}px`);
        assert.ok(contrast(ring.color, ring.around) >= 3, `${id}: ${ring.color} on ${ring.around}`);
      }
      await page.emulateMediaFeatures([]);
    });
  }

  it('copies the whole text with Copy, says so, and tells when the browser refuses', async () => {
    await typeText(page, 'Meet me at noon.\nBring the map.');
    assert.equal(await clickAndWait(page, 'Vextrel'), null);
    const disguised = await readText(page);
    await page.evaluate(() => navigator.clipboard.writeText('something else'));
    await page.focus('#unvextrel');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'copy');
    assert.equal(await copyAndWait(page, () => page.keyboard.press('Enter')),
                 'Copied: the whole text is on the clipboard.');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), disguised);
    assert.equal(disguised, desktopDisguise(editorBytes('Meet me at noon.\nBring the map.')).replace(/\r\n/g, '\n'));
    assert.equal(await focused(page), 'copy');
    await page.waitForFunction(() => document.getElementById('copy').textContent === 'Copy', {timeout: 5000});
    // A browser that keeps the clipboard from the page.
    await page.browserContext().overridePermissions(new URL(page.url()).origin, []);
    await page.click('#copy');
    await page.waitForFunction(() => document.getElementById('message').open);
    assert.match(await shownMessage(page), /^The browser kept the clipboard from the page: select the text and copy it yourself\.\n\nThe text could not be copied\.\n\nThe browser did not let the page use the clipboard \(.+\)\. Select the text and copy it yourself\.\n\nThe text is as it was\.$/);
    await dismissMessage(page);
    assert.equal(await focused(page), 'copy');
    assert.equal(await readText(page), disguised);
    await page.browserContext().overridePermissions(new URL(page.url()).origin,
                                                    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  });

  // How the text shows: the rows it takes, whether it scrolls sideways, its
  // font size, and, for a text of lines, the shaded bands over its rows
  // (the first row and the row after, counted from 0) and those each other
  // line's rows would need, each line's rows measured in the text area
  // holding that line alone.
  const shown = () => page.$eval('#text', (area) => {
    const style = getComputedStyle(area);
    const lineHeight = parseFloat(style.lineHeight);
    const rowsOf = (text) => {
      const [value, height, minHeight] = [area.value, area.style.height, area.style.minHeight];
      area.value = text;
      area.style.height = '0px';
      area.style.minHeight = '0px';
      const content = area.scrollHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      area.value = value;
      area.style.height = height;
      area.style.minHeight = minHeight;
      return Math.round(content / lineHeight);
    };
    const lines = area.value.split('\n');
    const row = (px) => Math.round((parseFloat(px) - parseFloat(style.paddingTop)) / lineHeight);
    const bands = [...area.style.backgroundImage.matchAll(/var\(--band\) ([\d.]+)px ([\d.]+)px/g)]
      .map(([, top, bottom]) => [row(top), row(bottom)]);
    const wanted = [];
    let top = 0;
    lines.forEach((line, i) => {
      const bottom = top + rowsOf(line);
      if (i % 2) wanted.push([top, bottom]);
      top = bottom;
    });
    return {rows: rowsOf(area.value), lines: lines.length, sideways: area.scrollWidth > area.clientWidth,
            fontSize: parseFloat(style.fontSize), bands, wanted};
  });
  const kParagraph = 'Dear Anna, I write in haste, as the coach leaves within the hour and I would not have you ' +
    'wait at the mill for nothing: meet me there at nine tomorrow instead, and bring the map.';

  for (const [width, height, what] of [[360, 640, 'a phone'], [1280, 800, 'a desktop']]) {
    it(`fits ${what} (${width} x ${height}), and shows a disguised text's lines as lines`, async () => {
      await page.setViewport({width, height});
      await typeText(page, 'Meet me at noon.');
      const layout = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return {scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
                heading: box('heading'), intro: box('intro'), text: box('text'), vextrel: box('vextrel'), unvextrel: box('unvextrel'),
                copy: box('copy'), status: box('status'), passphrase: box('passphrase'),
                'show-passphrase': box('show-passphrase'),
                fontSize: parseFloat(getComputedStyle(document.getElementById('text')).fontSize)};
      });
      assert.ok(layout.scrollWidth <= width, `no sideways scrolling: ${layout.scrollWidth}`);
      assert.ok(layout.scrollHeight <= height, `no scrolling: ${layout.scrollHeight}`);
      for (const id of ['heading', 'intro', 'text', 'vextrel', 'unvextrel', 'copy', 'status', 'passphrase', 'show-passphrase']) {
        const r = layout[id];
        assert.ok(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height, `${id} on screen`);
      }
      for (const id of ['vextrel', 'unvextrel', 'copy']) {
        assert.ok(layout[id].height >= 44, `${id} big enough for a finger`);
        assert.equal(layout[id].top, layout.vextrel.top, `${id} in one row with the others`);
      }
      for (const id of ['passphrase', 'show-passphrase']) {
        assert.ok(layout[id].height >= 44, `${id} big enough for a finger`);
        assert.ok(layout.vextrel.bottom <= layout[id].top && layout[id].bottom <= layout.text.top,
                  `${id} right under the buttons`);
      }
      assert.ok(layout.heading.bottom <= layout.intro.top, 'the heading first');
      assert.ok(layout.intro.bottom <= layout.vextrel.top, 'what the page does, above the buttons');
      assert.ok(layout.vextrel.bottom <= layout.text.top, 'the buttons above the text, as in the window');
      assert.ok(layout.text.width >= Math.min(width, 960) - 40, `the text takes the width: ${layout.text.width}`);
      assert.ok(layout.text.height >= height / 2, `the text takes the height: ${layout.text.height}`);
      assert.ok(layout.fontSize >= 16, 'a phone need not zoom to type');
      // A paragraph typed wraps, at the full size.
      await typeText(page, kParagraph);
      const typed = await shown();
      assert.ok(typed.rows > 1 && !typed.sideways && typed.fontSize >= 16 && !typed.bands.length,
                JSON.stringify(typed));
      // A disguised text, made by Vextrel or pasted, shows its lines as lines
      // at 12 px or more: on a desktop each on one row, whole; on a phone,
      // too narrow for that, wrapped, every other line shaded over its rows.
      // The same paragraph pasted wraps again.
      assert.equal(await clickAndWait(page, 'Vextrel'), null);
      const disguised = await readText(page);
      for (const enter of [() => {}, () => pasteText(page, disguised)]) {
        await enter();
        const lines = await shown();
        const why = JSON.stringify(lines);
        assert.ok(lines.lines > 2 && !lines.sideways && lines.fontSize >= 12, why);
        if (width < 400) {
          assert.ok(lines.rows > lines.lines, `wrapped: ${why}`);
          assert.deepEqual(lines.bands, lines.wanted, why);
        } else {
          assert.ok(lines.rows === lines.lines && !lines.bands.length, `one row each: ${why}`);
        }
      }
      await pasteText(page, kParagraph);
      assert.deepEqual(await shown(), typed);
    });
  }

  it('has nothing go wrong in the page', () => assert.deepEqual(page.errors, []));
});
