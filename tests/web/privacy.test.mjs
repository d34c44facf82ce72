// Private by construction: once loaded the page asks the network for
// nothing, whatever it is made to do; it loads only its own files, lets
// nothing from elsewhere in and runs no eval; it works on with the server
// gone; and it shows the language model loading, then keeps it.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import fs from 'node:fs';
import path from 'node:path';

import {
  Session, clickAndWait, copyAndWait, dismissMessage, modelFile, modelsAsked, openPage, pageDir, pasteText, readText,
  recordRequests, typePassphrase, typeText, waitReady,
} from './support.mjs';

const kLetter = 'Dear Anna,\nMeet me by the old bridge at noon.\nJo';
// A passphrase no file of the page or the browser holds by chance.
const kPassphrase = 'Quokka-vellum 7391 passphrase ünïque';

// Whatever the page keeps in the browser's storage, as text: its web
// storage, databases, cookies and the names of what it caches.
async function storedByPage(page) {
  return page.evaluate(async () => JSON.stringify({
    local: Object.entries(localStorage), session: Object.entries(sessionStorage), cookie: document.cookie,
    databases: await indexedDB.databases(),
    caches: await Promise.all((await caches.keys()).map(async (name) =>
      [name, (await (await caches.open(name)).keys()).map((request) => request.url)])),
    url: location.href, history: history.length,
  }));
}

// Loaded: the page is ready for a command and its service worker keeps its
// files and answers its requests.
async function openAndSettle(page, url) {
  await openPage(page, url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 60000});
}

function paths(log, session) {
  const origin = new URL(session.url).origin;
  return log.map((url) => (url.startsWith(origin) ? new URL(url).pathname : url));
}

// Notes each breach of the page's policy from the first moment on.
async function noteViolations(page) {
  await page.evaluateOnNewDocument(() => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation',
                              (e) => window.violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
}

describe('Private by construction', () => {
  let session;
  before(async () => {
    session = await Session.start();
  });
  after(async () => session.close());

  it('loads only its own files', async () => {
    const page = await session.newPage();
    const requests = await recordRequests(page, session);
    const from = session.proxy.log.length;
    await noteViolations(page);
    await openAndSettle(page, session.url);
    const asked = new Set(paths(requests.page(), session));
    for (const file of asked) assert.match(file, /^\/[\w./-]*$/, `a request elsewhere: ${file}`);
    for (const file of ['/', '/app.js', '/worker.js', '/vextrel.wasm']) assert.ok(asked.has(file), file);
    // Of the models, only the newest format's: an older one comes when a
    // text of its format is revealed.
    assert.match(modelFile('novels'), /^\/models\/novels-[0-9a-f]{16}\.model$/);
    assert.deepEqual(modelsAsked(session, from), [modelFile('novels')]);
    assert.deepEqual(await page.evaluate(() => window.violations), []);
    await page.browserContext().close();
  });

  it('makes no request once loaded, whatever it is made to do, but fetch format 2\'s model once', async () => {
    const page = await session.newPage();
    await openAndSettle(page, session.url);
    const from = session.proxy.log.length;
    const recorded = await recordRequests(page, session);
    // The browser itself asks for the service worker's script now and then,
    // to see whether the page has a new version: that asks for nothing else.
    const requests = () => recorded.all().filter((url) => !url.endsWith('/sw.js'));
    await typeText(page, kLetter);
    // Sealed with a passphrase, which goes nowhere.
    await typePassphrase(page, kPassphrase);
    assert.equal(await clickAndWait(page, 'Vextrel'), null);
    await copyAndWait(page);
    assert.equal(await clickAndWait(page, 'UnVextrel'), null);
    assert.equal(await readText(page), kLetter);
    assert.deepEqual(requests(), []);
    // A text that neither the newest format nor the first reads may be of
    // format 2: to tell, the page fetches that format's model, a file of its
    // own that says nothing of the text, once.
    for (let i = 0; i < 2; i++) {
      assert.notEqual(await clickAndWait(page, 'UnVextrel'), null);
      await dismissMessage(page);
    }
    await pasteText(page, 'x'.repeat((1 << 20) + 1));
    await page.waitForFunction(() => document.getElementById('message').open);
    await dismissMessage(page);
    // Whatever a request might wait for, a second is long enough to show it.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.deepEqual(requests().filter((url) => !url.endsWith(modelFile('english'))), []);
    assert.deepEqual(modelsAsked(session, from), [modelFile('english')]);
    const stored = await storedByPage(page);
    for (const form of [kPassphrase, encodeURIComponent(kPassphrase), 'Quokka'])
      assert.ok(!stored.includes(form), `the passphrase kept by the page: ${stored}`);
    await page.browserContext().close();
  });

  it('lets no other origin in and runs no eval', async () => {
    const page = await session.newPage();
    await noteViolations(page);
    const response = await page.goto(session.url);
    await waitReady(page);
    const policy = response.headers()['content-security-policy'];
    assert.match(policy, /default-src 'none'/);
    assert.match(policy, /script-src 'self' 'wasm-unsafe-eval'(;|$)/);
    assert.doesNotMatch(policy, /unsafe-inline|'unsafe-eval'|https?:|\*/);
    assert.equal(await page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content),
                 policy.replace(/; frame-ancestors 'none'/, ''));
    const from = session.proxy.log.length;
    // Each of these the page's own code could try; none may run or reach out.
    const outcome = await page.evaluate(async () => {
      window.ran = [];
      setTimeout('window.ran.push("a string timer")', 0);
      const inline = document.createElement('script');
      inline.textContent = 'window.ran.push("an inline script")';
      document.head.append(inline);
      const script = document.createElement('script');
      script.src = 'http://127.0.0.2:9/x.js';
      const loaded = await new Promise((resolve) => {
        script.onload = () => resolve('loaded');
        script.onerror = () => resolve('refused');
        document.head.append(script);
      });
      let fetched;
      try { await fetch('http://127.0.0.2:9/'); fetched = 'fetched'; } catch (e) { fetched = e.name; }
      const image = await new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve('loaded');
        img.onerror = () => resolve('refused');
        img.src = 'http://127.0.0.2:9/x.png';
      });
      await new Promise((resolve) => setTimeout(resolve, 100));
      return {ran: window.ran, loaded, fetched, image};
    });
    assert.deepEqual(outcome, {ran: [], loaded: 'refused', fetched: 'TypeError', image: 'refused'});
    const violations = await page.evaluate(() => window.violations);
    for (const kind of ['script-src eval', 'script-src-elem inline', 'script-src-elem http://127.0.0.2:9/x.js',
                        'connect-src http://127.0.0.2:9/', 'img-src http://127.0.0.2:9/x.png'])
      assert.ok(violations.includes(kind), `${kind} in ${JSON.stringify(violations)}`);
    // The browser reports the attempts, but none reached the network.
    assert.deepEqual(session.proxy.log.slice(from).filter((url) => url.includes('127.0.0.2')), []);
    await page.browserContext().close();
  });

  it('works on once the server is gone, and after a reload', async () => {
    const page = await session.newPage();
    await openAndSettle(page, session.url);
    await session.stopServing();
    try {
      await page.reload();
      await waitReady(page);
      await pasteText(page, kLetter);
      assert.equal(await clickAndWait(page, 'Vextrel'), null);
      const disguised = await readText(page);
      assert.notEqual(disguised, kLetter);
      await copyAndWait(page);
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), disguised);
      assert.equal(await clickAndWait(page, 'UnVextrel'), null);
      assert.equal(await readText(page), kLetter);
    } finally {
      await session.startServingAgain();
    }
    await page.browserContext().close();
  });

  it('shows the language model loading, then keeps it', async () => {
    const page = await session.newPage();
    // Every state of the status line, from the first moment on.
    await page.evaluateOnNewDocument(() => {
      window.seen = [];
      document.addEventListener('DOMContentLoaded', () => {
        const status = document.getElementById('status');
        const note = () => {
          const bar = document.getElementById('progress');
          window.seen.push({text: document.getElementById('status-text').textContent,
                            value: bar.hidden ? null : bar.value, max: bar.hidden ? null : bar.max});
        };
        new MutationObserver(note).observe(status, {subtree: true, childList: true, characterData: true, attributes: true});
      });
    });
    await openAndSettle(page, session.url);
    const seen = await page.evaluate(() => window.seen);
    const loading = seen.filter((s) => s.text.startsWith('Loading the language model:'));
    assert.ok(loading.length > 0, 'the loading was shown');
    const last = loading[loading.length - 1];
    const bytes = fs.statSync(path.join(pageDir, modelFile('novels'))).size;
    assert.ok(last.max === bytes && last.value === last.max, JSON.stringify(last));
    const megabytes = (bytes / 1e6).toFixed(1);
    assert.equal(last.text, `Loading the language model: ${megabytes} of ${megabytes} MB`);
    assert.equal(await page.$eval('#progress', (bar) => bar.hidden), true, 'the bar goes once loaded');
    // Kept: the next visit takes it from the cache.
    const from = session.proxy.log.length;
    await page.reload();
    await waitReady(page);
    assert.deepEqual(paths(session.proxy.log.slice(from), session).filter((f) => f.startsWith('/models/')), []);
    await page.browserContext().close();
  });
});

describe('The passphrase is never stored', () => {
  it('no file of the browser\'s profile holds it, once the browser has written out all it keeps', async () => {
    // A browser that keeps no page it left in memory: what it restores of a
    // page come back to is what it wrote down of its fields.
    const session = await Session.start({browserArgs: ['--disable-features=BackForwardCache']});
    try {
      const page = await session.newPage({inProfile: true});
      await openAndSettle(page, session.url);
      await typeText(page, kLetter);
      await typePassphrase(page, kPassphrase);
      // Shown, the field is a plain text field, which a browser would write
      // down with the page's history unless told not to.
      await page.click('#show-passphrase');
      assert.equal(await clickAndWait(page, 'Vextrel'), null);
      assert.equal(await clickAndWait(page, 'UnVextrel'), null);
      assert.equal(await readText(page), kLetter);
      await page.goto('about:blank');
      await page.goBack();
      await waitReady(page);
      assert.equal(await page.$eval('#passphrase', (field) => field.value), '', 'the field comes back empty');
      await session.closeBrowser();
      for (const bytes of [Buffer.from(kPassphrase), Buffer.from(kPassphrase, 'utf16le')])
        assert.deepEqual(session.filesHolding(bytes), [], bytes.toString());
      // What the profile does keep is found: the page's files, kept for offline use.
      assert.notDeepEqual(session.filesHolding(Buffer.from('Vextrel- A TextTo Interface')), []);
    } finally {
      await session.close();
    }
  });
});
