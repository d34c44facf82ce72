// The page's work, away from the page's thread: the WebAssembly module that
// holds the uu codec and the disguise, the language models it draws its
// words from, and the two commands. One command runs at a time.
//
// To the page: {type: 'started'}, {type: 'progress', loaded, total},
// {type: 'ready'}, {type: 'model-failed', reason}, {type: 'failed', reason}
// (the module could not start) and, for each command,
// {type: 'result', id, ok, text | reason, warning, notice, needsPassphrase,
// wrongPassphrase, broken}: `notice` holds texto.exe's warnings of a reveal
// that worked, one a line, as the window shows them.
//
// A command may come with a passphrase (its UTF-8 bytes, handed over): the
// worker gives it to the module for that command alone and wipes its bytes,
// and the module's copy, once the command is done.
//
// Where the module's Brotli decoder lacks the fix for invalid streams that
// write out of bounds (kFreshModulePerCommand), whatever such a stream does
// stays inside the module's own memory, which may then be wrong in any way:
// so each command runs in a fresh instance that no other command uses.
'use strict';

importScripts('build.js', 'editor-text.js', 'vextrel.js');

// Models live in a cache of their own, under names that change with their
// content: a new version of the page keeps a model that did not change.
const kModelCache = 'vextrel-models';
const Status = {done: 0, failed: 1, needsModel: 2, needsPassphrase: 3, wrongPassphrase: 4};

// The module's compiled code, fetched once: each instance made of it after
// the first costs no request.
let compiled = null;
// The instance commands run in, or null while a fresh one is made; its
// `adopted` maps a model's name to the promise of that model's adoption.
let module = null;
let instances = 0;  // instances made so far
let toldReady = false;
const fetching = new Map();  // model name -> promise of its verified bytes
// Where each command runs in a fresh instance (kFreshModulePerCommand): the
// models' bytes, to hand to each new instance without asking the network.
const kept = new Map();

function post(message) {
  self.postMessage(message);
}

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function openModelCache() {
  try {
    return self.caches ? await self.caches.open(kModelCache) : null;
  } catch {
    return null;  // storage turned off: fetch each time
  }
}

// A new instance of the module, ready for its models.
async function newInstance() {
  compiled ??= fetch('vextrel.wasm').then(async (response) => {
    if (!response.ok) throw new Error(`vextrel.wasm: ${response.status} ${response.statusText}`.trim());
    return WebAssembly.compile(await response.arrayBuffer());
  });
  compiled.catch(() => (compiled = null));
  const code = await compiled;
  let failed;
  const failure = new Promise((resolve, reject) => (failed = reject));
  const instance = await Promise.race([failure, createVextrelModule({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(code, imports).then((made) => receive(made, code), failed);
      return {};
    },
  })]);
  instance.adopted = new Map();
  instances++;
  return instance;
}

// The model's bytes, fetched (or taken from the cache) and checked, telling
// the page how far it got.
async function fetchModel(name) {
  const model = kModels[name];
  if (!model) throw new Error(`no model is called ${name}`);
  const cache = await openModelCache();
  let response = cache ? await cache.match(model.file) : undefined;
  const cached = response !== undefined;
  if (!cached) {
    response = await fetch(model.file);
    if (!response.ok) throw new Error(`${model.file}: ${response.status} ${response.statusText}`.trim());
  }
  const bytes = new Uint8Array(model.bytes);
  const reader = response.body.getReader();
  let loaded = 0;
  let told = -1;
  post({type: 'progress', loaded, total: model.bytes});
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    if (loaded + value.length > model.bytes) throw new Error(`${model.file} is larger than the page expects`);
    bytes.set(value, loaded);
    loaded += value.length;
    const percent = Math.floor((100 * loaded) / model.bytes);
    if (percent !== told) {
      told = percent;
      post({type: 'progress', loaded, total: model.bytes});
    }
  }
  if (loaded !== model.bytes) throw new Error(`${model.file} stops after ${loaded} of ${model.bytes} bytes`);
  if (self.crypto && self.crypto.subtle) {
    const digest = hex(await self.crypto.subtle.digest('SHA-256', bytes));
    if (digest !== model.sha256) {
      if (cached) await cache.delete(model.file);
      throw new Error(`${model.file} is not the model this page was built with`);
    }
  }
  if (cache && !cached) {
    try {
      await cache.put(model.file, new Response(bytes, {headers: {'Content-Type': 'application/octet-stream'}}));
    } catch {
      // Out of storage: the model is fetched again next time.
    }
  }
  return bytes;
}

// Hands a copy of the model's bytes to `instance`.
function adopt(instance, name, bytes) {
  const at = instance._malloc(bytes.length);
  if (!at) throw new Error('Out of memory');
  instance.HEAPU8.set(bytes, at);
  const status = callWithString(instance, name, (namePtr) => instance._vx_adopt_model(namePtr, at, bytes.length));
  // The module has taken the bytes, or freed them.
  if (status !== Status.done) throw new Error(outcomeText(instance));
}

// The model `name` in the current instance, fetched once; a failed fetch is
// tried again next time. Once the newest format's model is in the first
// time, the instance is warmed up and the page hears that every command can
// run at once.
function ensureModel(name) {
  const instance = module;
  if (!instance.adopted.has(name)) {
    let bytes = kept.get(name);
    if (!bytes) {
      if (!fetching.has(name)) {
        const fetched = fetchModel(name);
        fetching.set(name, fetched);
        fetched.then((got) => kFreshModulePerCommand && kept.set(name, got), () => {})
          .finally(() => fetching.delete(name));
      }
      bytes = fetching.get(name);
    }
    const adoption = Promise.resolve(bytes).then((got) => {
      adopt(instance, name, got);
      if (name !== kNewestModel || toldReady) return;
      toldReady = true;
      if (instance === module) warmUp();
      post({type: 'ready'});
    });
    instance.adopted.set(name, adoption);
    adoption.catch(() => instance.adopted.delete(name));
  }
  return instance.adopted.get(name);
}

// A fresh instance in place of the current one, with the models the page
// has, warmed up as the first was.
async function freshInstance() {
  module = null;
  const instance = await newInstance();
  for (const [name, bytes] of kept) {
    adopt(instance, name, bytes);
    instance.adopted.set(name, Promise.resolve());
  }
  module = instance;
  if (kept.has(kNewestModel)) warmUp();
}

function callWithString(instance, text, call) {
  const bytes = new TextEncoder().encode(text + '\0');
  const at = instance._malloc(bytes.length);
  if (!at) throw new Error('Out of memory');
  try {
    instance.HEAPU8.set(bytes, at);
    return call(at);
  } finally {
    instance._free(at);
  }
}

function outcomeBytes(instance = module) {
  const at = instance._vx_outcome();
  return instance.HEAPU8.subarray(at, at + instance._vx_outcome_size());
}

function outcomeText(instance = module) {
  const text = new TextDecoder().decode(outcomeBytes(instance));
  instance._vx_outcome_clear();
  return text;
}

// Copies `passphrase` (bytes, or null) into the module for `call`, and wipes
// that copy once `call` is done.
function withPassphrase(passphrase, call) {
  if (!passphrase) return call(0, 0);
  const at = module._malloc(passphrase.length || 1);
  if (!at) throw new Error('Out of memory');
  const copy = module.HEAPU8.subarray(at, at + passphrase.length);
  try {
    copy.set(passphrase);
    return call(at, passphrase.length);
  } finally {
    // The call may have grown the module's memory: its view of it is new.
    module.HEAPU8.fill(0, at, at + passphrase.length);
    module._free(at);
  }
}

// One command over the text's bytes. Returns {status, text | reason | name}.
// A text of `oversize` characters (0: none) is judged on its length alone.
function runOnce(command, text, oversize, passphrase = null) {
  const characters = oversize || text.length;
  if (characters > kCapacity) {
    // Each character stands for a byte at least: too large already.
    module._vx_refuse_size(characters);
    return {status: Status.failed, reason: outcomeText()};
  }
  const room = 3 * text.length;
  const at = module._malloc(room || 1);
  if (!at) return {status: Status.failed, reason: 'Out of memory'};
  let status;
  try {
    const size = textToBytesInto(text, module.HEAPU8.subarray(at, at + room));
    status = withPassphrase(passphrase, (key, keySize) => command === 'encode' ?
      module._vx_encode(at, size, key, keySize) : module._vx_decode(at, size, key, keySize));
  } finally {
    module._free(at);
  }
  if (status === Status.done) {
    const result = bytesToText(outcomeBytes());
    module._vx_outcome_clear();
    const at = module._vx_notice();
    const notice = new TextDecoder().decode(module.HEAPU8.subarray(at, at + module._vx_notice_size()));
    return {status, text: result, notice};
  }
  if (status === Status.needsModel) return {status, name: outcomeText()};
  return {status, reason: outcomeText()};
}

// The sentence that warns of a weak passphrase, or ''.
function passphraseWarning(passphrase) {
  withPassphrase(passphrase, (key, keySize) => module._vx_passphrase_warning(key, keySize));
  return outcomeText();
}

async function run(id, command, text, oversize, passphrase) {
  try {
    await started;
    let outcome = runOnce(command, text, oversize, passphrase);
    // A command that needs a model not yet here waits for it and runs again.
    for (const asked = new Set(); outcome.status === Status.needsModel && !asked.has(outcome.name);) {
      asked.add(outcome.name);
      try {
        await ensureModel(outcome.name);
      } catch (e) {
        outcome = {status: Status.failed, reason: `The language model could not be loaded: ${e.message}`};
        break;
      }
      outcome = runOnce(command, text, oversize, passphrase);
    }
    if (outcome.status === Status.done) {
      const warning = command === 'encode' && passphrase ? passphraseWarning(passphrase) : '';
      post({type: 'result', id, ok: true, text: outcome.text, warning, notice: outcome.notice});
    } else {
      post({type: 'result', id, ok: false, reason: outcome.reason || `no model ${outcome.name}`,
            needsPassphrase: outcome.status === Status.needsPassphrase,
            wrongPassphrase: outcome.status === Status.wrongPassphrase});
    }
  } catch (e) {
    // The module itself failed (it ran out of memory where it could not
    // recover, or could not start): this worker is of no further use.
    post({type: 'result', id, ok: false, reason: e instanceof Error ? e.message : String(e), broken: true});
    return;
  } finally {
    passphrase?.fill(0);
  }
  // Nothing a crafted text may have done to the instance that read it
  // reaches another command, nor finds what an earlier one left in its
  // memory: a fresh instance takes its place, made while the page is idle.
  if (kFreshModulePerCommand) {
    started = freshInstance();
    started.catch(() => {});  // the next command tells
  }
}

let queue = Promise.resolve();
self.onmessage = (event) => {
  const {id, command, text, oversize, passphrase} = event.data;
  queue = queue.then(() => run(id, command, text, oversize, passphrase || null));
};

// The first command in a fresh module pays for what only a first one does
// (Brotli's and the disguise's tables set up, the module's memory grown, its
// code made fast): some hundreds of milliseconds. One disguise of a short
// sample, and its reveal, pay for it while the page loads, so that the first
// command a person gives finds it done.
function warmUp() {
  try {
    const disguised = runOnce('encode', 'A short letter, disguised once and turned back while the page loads.');
    if (disguised.status === Status.done) runOnce('decode', disguised.text);
  } catch {
    // A module that fails here fails the command too, which says so.
  }
}

// Start at once: the module, then the newest format's model, which every
// disguise needs; an older format's model comes only when a text asks for it.
let started = newInstance().then((instance) => {
  module = instance;
  post({type: 'started'});
});
started.then(
  () => ensureModel(kNewestModel).catch((e) => post({type: 'model-failed', reason: e.message})),
  (e) => post({type: 'failed', reason: e instanceof Error ? e.message : String(e)}));
