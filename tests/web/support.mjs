// What the page's tests share: the built page served on this machine, a
// proxy through which every request of the browser passes (and is written
// down), Debian's Chromium driven by puppeteer-core, a person's moves on the
// page, and the desktop program's steps run with the real tools.
import {after, before} from 'node:test';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import puppeteer from 'puppeteer-core';

import {startServer} from '../../web/serve.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const pageDir = process.env.VEXTREL_PAGE_DIR || path.join(root, 'out/web');
export const toolsDir = process.env.VEXTREL_TOOLS_DIR || path.join(root, 'build/bin');
export const fixturesDir = path.join(root, 'tests/outside-texto');

// How the window words a failed command.
export const kFailure = {
  encode: 'The text could not be disguised.',
  decode: 'The text could not be turned back.',
};
// `lead` is the sentence in the user's words the window puts first.
export function windowMessage(command, reason, lead) {
  return `${lead}\n\n${kFailure[command]}\n\n${reason}\n\nThe text is as it was.`;
}

// A proxy for every request the browser makes, from the page, its workers
// and the browser itself: each is written down, and only those for `target`
// go on.
async function startProxy(target) {
  const log = [];
  const server = http.createServer((request, response) => {
    log.push(request.url);
    const url = new URL(request.url);
    if (!target.server || url.host !== `127.0.0.1:${target.server.port}`) {
      response.writeHead(502).end();
      return;
    }
    const onward = http.request(
      {host: '127.0.0.1', port: target.server.port, path: url.pathname + url.search, method: request.method,
       headers: request.headers},
      (answer) => {
        response.writeHead(answer.statusCode, answer.headers);
        answer.pipe(response);
      });
    onward.on('error', () => response.writeHead(502).end());
    request.pipe(onward);
  });
  server.on('connect', (request, socket) => {
    log.push(`CONNECT ${request.url}`);
    socket.destroy();
  });
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    log,
    port: server.address().port,
    close: () => new Promise((done) => {
      server.close(() => done());
      for (const socket of sockets) socket.destroy();
    }),
  };
}

// The page served, a proxy in front of it, and a browser with a profile of
// its own that reaches the network only through the proxy.
export class Session {
  // Serves `dir` (the built page unless given), to a browser started with
  // `browserArgs` as well.
  static async start({dir = pageDir, browserArgs = []} = {}) {
    const session = new Session();
    session.dir = dir;
    session.target = {server: await startServer({dir})};
    session.proxy = await startProxy(session.target);
    session.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-web-'));
    session.browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      userDataDir: session.profile,
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             `--proxy-server=http://127.0.0.1:${session.proxy.port}`, '--proxy-bypass-list=<-loopback>',
             ...browserArgs],
    });
    return session;
  }

  get url() {
    return this.target.server.url;
  }

  // Stops serving the page, as a server going away or the network going down.
  async stopServing() {
    await this.target.server.close();
  }

  async startServingAgain() {
    this.target.server = await startServer({dir: this.dir, port: this.target.server.port});
  }

  // A tab in a browser context of its own (its own caches and service
  // workers, kept in memory only): a first visit. `inProfile`: a tab of the
  // browser's own context instead, which keeps what it keeps in the profile
  // on disk, as a person's browser does.
  async newPage({width = 1024, height = 768, inProfile = false} = {}) {
    const context = inProfile ? this.browser.defaultBrowserContext() : await this.browser.createBrowserContext();
    await context.overridePermissions(this.url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = await context.newPage();
    await page.setViewport({width, height});
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
    return page;
  }

  // Ends the browser, which writes out all it keeps of its profile; the
  // profile stays until close().
  async closeBrowser() {
    if (this.browser.connected) await this.browser.close();
  }

  // Every file of the browser's profile that holds `bytes`, after
  // closeBrowser().
  filesHolding(bytes) {
    return fs.readdirSync(this.profile, {recursive: true, withFileTypes: true})
      .filter((entry) => entry.isFile())
      .map((entry) => path.join(entry.parentPath ?? entry.path, entry.name))
      .filter((file) => fs.readFileSync(file).includes(bytes));
  }

  async close() {
    await this.closeBrowser();
    await this.proxy.close();
    await this.target.server.close();
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

// Every request the page makes from now on, its workers' included: the
// page and its dedicated worker as the browser reports them, its service
// worker through a session of its own, and whatever reaches the server by
// any way (the proxy sees it). The browser's own services (updates, sign-in)
// reach the proxy too, but never the page's server: they are no request of
// the page's.
export async function recordRequests(page, session) {
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const origin = new URL(session.url).origin;
  const watched = new Set();
  const watchServiceWorker = async (target) => {
    if (target.type() !== 'service_worker' || !target.url().startsWith(origin) || watched.has(target)) return;
    watched.add(target);
    try {
      const client = await target.createCDPSession();
      client.on('Network.requestWillBeSent', (event) => requests.push(event.request.url));
      await client.send('Network.enable');
    } catch (error) {
      // A worker whose tab closed before it could be watched asks for
      // nothing more; anything else is a fault of the test.
      if (!/Target closed|Session closed/.test(String(error))) throw error;
    }
  };
  session.browser.on('targetcreated', watchServiceWorker);
  for (const target of session.browser.targets()) await watchServiceWorker(target);
  const fromProxy = session.proxy.log.length;
  return {
    // What the page, its workers or anything else asked of the page's server.
    all: () => [...requests, ...session.proxy.log.slice(fromProxy).filter((url) => url.startsWith(origin))
      .map((url) => `at the server: ${url}`)],
    // What the page and its workers asked for.
    page: () => requests,
  };
}

// Opens the page and waits until it is ready for a command: the module and
// the language model are loaded.
export async function openPage(page, url) {
  await page.goto(url);
  await waitReady(page);
}

// Opens the page in a fresh browser for the tests of one block (the
// block's before and after hooks); `use` is handed the page once it is
// ready, and its session.
export function withOpenPage(use, viewport) {
  let session;
  before(async () => {
    session = await Session.start();
    const page = await session.newPage(viewport);
    await openPage(page, session.url);
    use(page, session);
  });
  after(async () => session.close());
}

// The file of the model `name` ("novels", "english") in the built page,
// as the page asks for it: /models/NAME-HASH.model.
export function modelFile(name) {
  const file = fs.readdirSync(path.join(pageDir, 'models')).find((f) => f.startsWith(`${name}-`));
  if (!file) throw new Error(`the page has no model ${name}`);
  return `/models/${file}`;
}

// The models the page's server was asked for from the proxy log's entry
// `from` on, by the page, its workers or anything else.
export function modelsAsked(session, from = 0) {
  const origin = new URL(session.url).origin;
  return session.proxy.log.slice(from).filter((url) => url.startsWith(origin)).map((url) => new URL(url).pathname)
    .filter((file) => file.startsWith('/models/'));
}

export async function waitReady(page) {
  await page.waitForFunction(() => document.getElementById('status-text').textContent.startsWith('Ready'),
                             {timeout: 60000});
}

export async function readText(page) {
  return page.$eval('#text', (area) => area.value);
}

// The text put on the clipboard and pasted over the whole text with Ctrl+V.
export async function pasteText(page, text) {
  await page.focus('#text');
  await page.$eval('#text', (area) => area.select());
  if (!text) {
    await page.keyboard.press('Delete');
    return;
  }
  await page.evaluate((value) => navigator.clipboard.writeText(value), text);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyV');
  await page.keyboard.up('Control');
}

// The text typed key by key, Enter for each line break.
export async function typeText(page, text) {
  await page.focus('#text');
  await page.$eval('#text', (area) => area.select());
  await page.keyboard.press('Delete');
  await page.keyboard.type(text);
}

// Watches the page's busy state from now on.
export async function watchBusy(page) {
  await page.evaluate(() => {
    window.busyLog = [];
    if (window.busyWatch) return;
    const form = document.getElementById('form');
    window.busyWatch = new MutationObserver(() => window.busyLog.push(form.getAttribute('aria-busy')));
    window.busyWatch.observe(form, {attributes: true, attributeFilter: ['aria-busy']});
  });
}

// After watchBusy: waits until a command has started and ended.
export async function waitCommandDone(page, timeout = 120000) {
  await page.waitForFunction(() => {
    const started = window.busyLog.indexOf('true');
    return started >= 0 && window.busyLog.indexOf('false', started) > started;
  }, {timeout});
}

// Clicks a button ("Vextrel" or "UnVextrel") and waits for the command to
// end. Returns the message it showed, or null.
export async function clickAndWait(page, button) {
  await watchBusy(page);
  await page.click(button === 'Vextrel' ? '#vextrel' : '#unvextrel');
  await waitCommandDone(page);
  return shownMessage(page);
}

// Presses Copy (a click, or `press`) and waits until the button has said
// "Copied", which it says for two seconds only: a watch set before the press
// sees it however late the test gets to look. Returns what the status line
// said then.
export async function copyAndWait(page, press = () => page.click('#copy')) {
  await page.evaluate(() => {
    window.copiedStatus = null;
    const button = document.getElementById('copy');
    const watch = new MutationObserver(() => {
      if (button.textContent !== 'Copied') return;
      window.copiedStatus = document.getElementById('status-text').textContent;
      watch.disconnect();
    });
    watch.observe(button, {childList: true, characterData: true, subtree: true});
  });
  await press();
  await page.waitForFunction(() => window.copiedStatus !== null);
  return page.evaluate(() => window.copiedStatus);
}

// The passphrase typed into its field, over what it held ('' empties it).
export async function typePassphrase(page, passphrase) {
  await page.focus('#passphrase');
  await page.$eval('#passphrase', (field) => field.select());
  await page.keyboard.press('Delete');
  if (passphrase) await page.keyboard.type(passphrase);
}

export async function shownMessage(page) {
  return page.$eval('#message', (box) => (box.open ? document.getElementById('message-text').textContent : null));
}

export async function dismissMessage(page) {
  await page.click('#message-ok');
  await page.waitForFunction(() => !document.getElementById('message').open);
}

// The desktop program's steps with the real tools, in a folder of their own.
function inWorkFolder(work) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vextrel-tools-'));
  try {
    return work(folder);
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

function runTool(folder, tool, args) {
  const run = spawnSync(path.join(toolsDir, tool), args, {cwd: folder, encoding: 'buffer'});
  if (run.error) throw run.error;
  const stderr = run.stderr.toString('utf8').trimEnd();
  return {ok: run.status === 0, status: run.status, said: stderr.split('\n').pop(), stderr};
}

// texto.exe's arguments for `passphrase` (none for none): the passphrase in
// a file of the work folder, as a person keeps one.
function passphraseArgs(folder, passphrase) {
  if (passphrase === undefined) return [];
  fs.writeFileSync(path.join(folder, 'passphrase'), `${passphrase}\n`);
  return ['--passphrase-file', 'passphrase'];
}

export const kMarker = Buffer.from('BEGIN\r\n');

// The window's Vextrel over an editor that holds `bytes`: "BEGIN" first,
// then uuencode.com and texto.exe, sealed with `passphrase` if one is given.
// The disguised text, as texto.exe wrote it.
export function desktopDisguise(bytes, passphrase) {
  return desktopDisguiseTold(bytes, passphrase).text;
}

// desktopDisguise's text, and what texto.exe wrote on its standard error.
export function desktopDisguiseTold(bytes, passphrase) {
  return inWorkFolder((folder) => {
    fs.writeFileSync(path.join(folder, 'Z.txt'), Buffer.concat([kMarker, bytes]));
    let told = '';
    for (const [tool, args] of [['uuencode.com', ['-o', 'Z.txt']],
                                ['texto.exe', [...passphraseArgs(folder, passphrase), 'Z.UUE>Z1.txt']]]) {
      const run = runTool(folder, tool, args);
      if (!run.ok) throw new Error(`${tool}: ${run.said}`);
      told = run.stderr;
    }
    return {text: fs.readFileSync(path.join(folder, 'Z1.txt'), 'utf8'), told};
  });
}

// The window's UnVextrel over an editor that holds `text` (saved with CR LF
// line breaks, as the window saves): texto.exe -u, then uudecode.com.
// Returns {bytes} as uudecode.com wrote them (the marker line still in
// front), or {said}, the line the failing tool wrote (and {status}, its
// exit status). With `passphrase`, texto.exe is given it.
export function desktopReveal(text, passphrase) {
  return inWorkFolder((folder) => {
    fs.writeFileSync(path.join(folder, 'Z.txt'), text.replace(/\r?\n/g, '\r\n'));
    for (const [tool, args] of [['texto.exe', [...passphraseArgs(folder, passphrase), '-u', 'Z.txt>Z1.UUE']],
                                ['uudecode.com', ['-o', 'Z1.UUE']]]) {
      const run = runTool(folder, tool, args);
      if (!run.ok) return {said: run.said, status: run.status};
    }
    return {bytes: fs.readFileSync(path.join(folder, 'TEXTO.OUT'))};
  });
}

// The bytes the window holds for a text of the text area: UTF-8, CR LF.
export function editorBytes(text) {
  return Buffer.from(text.replace(/\n/g, '\r\n'), 'utf8');
}
