// Writes a screenshot of the page (scripts/page-screenshot): the built page
// in headless Chromium at a phone's size unless told, the README's sample
// letter typed into it and Vextrel pressed, as a person would.
//
//   node tests/web/screenshot.mjs PNG [WIDTHxHEIGHT]   (360x640 by default)
import {Session, clickAndWait, openPage, typeText} from './support.mjs';

const [png, size = '360x640'] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
if (!png || !(width > 0 && height > 0)) {
  console.error('usage: node tests/web/screenshot.mjs PNG [WIDTHxHEIGHT]');
  process.exit(2);
}

const session = await Session.start();
try {
  const page = await session.newPage({width, height});
  await openPage(page, session.url);
  await typeText(page, 'Meet me at the old mill at nine.\nBring the map, and tell nobody.');
  const message = await clickAndWait(page, 'Vextrel');
  if (message !== null) throw new Error(`Vextrel failed: ${message}`);
  // The status line as it stays, without the focus ring of the button pressed.
  await page.$eval('#vextrel', (button) => button.blur());
  await page.screenshot({path: png});
} finally {
  await session.close();
}
