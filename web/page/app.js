// The page's window: the text area, the two buttons and the message box, as
// in the desktop program. The work runs in a Web Worker (worker.js); the
// service worker (sw.js) keeps every file for use without a network.
'use strict';

const form = document.getElementById('form');
const textArea = document.getElementById('text');
const buttons = {encode: document.getElementById('vextrel'), decode: document.getElementById('unvextrel')};
const copyButton = document.getElementById('copy');
const passphraseField = document.getElementById('passphrase');
const showButton = document.getElementById('show-passphrase');
const sealSign = document.getElementById('seal-sign');
const statusText = document.getElementById('status-text');
const progress = document.getElementById('progress');
const messageBox = document.getElementById('message');
const messageText = document.getElementById('message-text');

// What the window says when a command fails.
const kFailure = {
  encode: 'The text could not be disguised.',
  decode: 'The text could not be turned back.',
  paste: 'The text could not be pasted.',
  copy: 'The text could not be copied.',
};
const kReady = 'Ready. What you type stays on this machine.';
// What the window asks when UnVextrel meets a sealed text and no passphrase
// is set.
const kAskPassphrase = 'The text is sealed with a passphrase. Type it to turn the text back.';

// The sentence in the user's words that leads a message, above its detail
// (a tool's line, which names what the page never shows): the windows' table
// (kUserSentenceRows, made from base/UserSentences.h), the first row any of
// whose fragments the detail holds.
function userSentence(detail) {
  const row = kUserSentenceRows.find(([, fragments]) => fragments.split('|').some((f) => detail.includes(f)));
  return row ? row[0] : kGenericSentence;
}

// The sentences for a detail of lines that each tell something (the
// warnings of a command that worked): each line's, each once.
function userSentencesOfEachLine(detail) {
  const told = [];
  for (const line of detail.split('\n')) {
    const sentence = userSentence(line);
    if (sentence !== kGenericSentence && !told.includes(sentence)) told.push(sentence);
  }
  return told.length ? told.join(' ') : kGenericNoticeSentence;
}

let worker = null;
let modelReady = false;
let running = null;  // the command in progress: {id, command, button}
let nextId = 1;

function setStatus(text, loaded, total) {
  statusText.textContent = text;
  if (total) {
    progress.hidden = false;
    progress.max = total;
    progress.value = loaded;
  } else {
    progress.hidden = true;
  }
}

function megabytes(bytes) {
  return (bytes / 1e6).toFixed(1);
}

// While a command runs the page says it is busy; the buttons stay as they
// are, so the focus stays on the one pressed, and the text cannot change
// under the command.
function setBusy(busy) {
  form.setAttribute('aria-busy', String(busy));
  textArea.readOnly = busy;
  passphraseField.readOnly = busy;
}

// `then` runs the moment the message closes, by OK or Escape alike: the
// dialog's close event comes a frame or more later, and a click or a focus
// the person gives in between would be refused, or lose its focus to `then`.
function showMessage(text, then) {
  messageText.textContent = text;
  const closed = new MutationObserver(() => {
    if (messageBox.open) return;
    closed.disconnect();
    then();
  });
  messageBox.showModal();
  closed.observe(messageBox, {attributes: true, attributeFilter: ['open']});
  document.getElementById('message-ok').focus();
}

document.getElementById('message-ok').addEventListener('click', () => messageBox.close());

function startWorker() {
  worker = new Worker('worker.js');
  worker.onmessage = (event) => onWorkerMessage(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    workerFailed(event.message || 'the page could not start its work');
  };
}

function workerFailed(reason) {
  worker.terminate();
  worker = null;
  modelReady = false;
  setStatus(`The page could not start: ${reason}. Reload to try again.`);
  if (running) finish({ok: false, reason});
}

function onWorkerMessage(message) {
  switch (message.type) {
    case 'started':
      break;
    case 'progress':
      setStatus(`Loading the language model: ${megabytes(message.loaded)} of ${megabytes(message.total)} MB`,
                message.loaded, message.total);
      break;
    case 'ready':
      modelReady = true;
      setStatus(running ? 'Working…' : kReady);
      break;
    case 'failed':
      setStatus(`The page could not start: ${message.reason}. Reload to try again.`);
      break;
    case 'model-failed':
      setStatus(`The language model could not be loaded: ${message.reason}. A command tries again.`);
      break;
    case 'result':
      if (running && message.id === running.id) finish(message);
      if (message.broken) {
        // The module cannot go on: a fresh worker takes its place.
        worker.terminate();
        modelReady = false;
        startWorker();
      }
      break;
  }
}

// The command is over: its result replaces the text, or a message says why
// it failed and the text stays as it was. The page is no longer busy once
// the message shows; a click waits until it has been closed.
function finish(result) {
  const {command, button} = running;
  if (result.ok) {
    textArea.value = result.text;
    layOut();
  }
  setBusy(false);
  if (modelReady) setStatus(result.ok && result.warning ? `Sealed, but ${result.warning}.` : kReady);
  // A missing or wrong passphrase is put right in the passphrase field.
  const back = result.needsPassphrase || result.wrongPassphrase ? passphraseField : button;
  const done = () => {
    running = null;
    back.focus();
    if (back === passphraseField) passphraseField.select();
  };
  // A reveal that worked may still have something to tell (a text that was
  // not sealed, one that more disguised text follows), after the text shows.
  if (result.ok && result.notice) {
    showMessage(`${userSentencesOfEachLine(result.notice)}\n\nThe text was turned back.\n\n${result.notice}`, done);
  } else if (result.ok) {
    done();
  } else if (result.needsPassphrase) {
    showMessage(kAskPassphrase, done);
  } else {
    showMessage(`${userSentence(result.reason)}\n\n${kFailure[command]}\n\n${result.reason}\n\nThe text is as it was.`,
                done);
  }
}

function runCommand(command) {
  // A click while a command runs is refused without a word: the busy state
  // already tells why.
  if (running) return;
  const button = buttons[command];
  running = {id: nextId++, command, button};
  setBusy(true);
  if (modelReady) setStatus('Working…');
  const text = textArea.value;
  if (!worker) {
    finish({ok: false, reason: 'The page could not start its work. Reload to try again.'});
    return;
  }
  // Each character stands for a byte at least: a text past the capacity on
  // its length alone is refused without handing it over.
  const oversize = text.length > kCapacity ? text.length : 0;
  // The passphrase goes to the worker with the command, as bytes handed over
  // (not copied), which the worker wipes once the command is done.
  const passphrase = passphraseField.value ? new TextEncoder().encode(passphraseField.value) : null;
  worker.postMessage({id: running.id, command, text: oversize ? '' : text, oversize, passphrase},
                     passphrase ? [passphrase.buffer] : []);
}

// The passphrase field: masked unless Show is pressed; while it holds a
// passphrase, a sign beside it says that Vextrel seals. An empty field is
// no passphrase.
function showSealSign() {
  sealSign.hidden = passphraseField.value === '';
}
passphraseField.addEventListener('input', showSealSign);
// A passphrase pasted or dropped with a line break (or another control
// character) in it is refused whole: the field would turn the break into
// something else, so what it showed would not be what the window and
// texto.exe take. The same rule refuses it again when a command runs.
const kControlCharacter = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/;
const kRefusedPaste = 'The passphrase was not pasted: it holds a line break or another control character, ' +
                      'and a passphrase is one line.';
for (const [type, data] of [['paste', (e) => e.clipboardData], ['drop', (e) => e.dataTransfer]]) {
  passphraseField.addEventListener(type, (event) => {
    const given = data(event)?.getData('text/plain') ?? '';
    if (!kControlCharacter.test(given)) return;
    event.preventDefault();
    setStatus(kRefusedPaste);
  });
}
showButton.addEventListener('click', () => {
  const show = passphraseField.type === 'password';
  passphraseField.type = show ? 'text' : 'password';
  showButton.setAttribute('aria-pressed', String(show));
});

// A paste or a drop that would make the text larger than the page takes is
// refused before the text area takes it in: a text area that large would
// stall the page for seconds at each change. The text is measured in the
// bytes the commands get (UTF-8, a line break CR LF), as the window does.
function refuseOversizeInsert(event, incoming) {
  const {value, selectionStart, selectionEnd} = textArea;
  const characters = value.length - (selectionEnd - selectionStart) + incoming.length;
  // A character is one byte at least and three at most (a pair of them four).
  if (characters * 3 <= kCapacity) return;
  if (characters <= kCapacity &&
      textByteCount(value.slice(0, selectionStart) + incoming + value.slice(selectionEnd)) <= kCapacity) return;
  event.preventDefault();
  if (running) return;
  running = {id: 0, command: 'paste', button: textArea};
  finish({ok: false, reason: 'Text exceeds memo capacity'});
}
textArea.addEventListener('paste', (event) => refuseOversizeInsert(event, event.clipboardData.getData('text/plain')));
textArea.addEventListener('drop', (event) => refuseOversizeInsert(event, event.dataTransfer.getData('text/plain')));

// Disguised text comes in lines of at most 60 columns (64 in the older
// formats), which a narrow text area would wrap again into a long and a
// short piece each. A text of two or more lines, none longer than that, is
// shown as lines: not wrapped, in a font small enough for its longest line
// to fit, down to kSmallestFont px, a size still easy to read. Narrower than
// that (a phone), its lines wrap at that size, and every other line is
// shaded, so that the rows of a wrapped line read as one line. Any other
// text wraps at the full size, so that a letter typed on a phone wraps as it
// is typed. The layout is chosen when the whole text changes (a command's
// result, a paste, a drop, an undo, an emptied text); typing keeps the one
// it has.
const kLineColumns = 64;
const kSmallestFont = 12;
// A text of more lines than this wraps without the shading, which would
// take the page too long to lay out.
const kShadedLines = 2000;
let lineColumns = 0;  // the longest line's length while the text shows as lines, else 0
let advance = 0;  // the text's font: a character's width per pixel of size

function layOut() {
  const text = textArea.value;
  let longest = 0;
  let lines = 0;
  for (let at = 0; ;) {
    const next = text.indexOf('\n', at);
    longest = Math.max(longest, (next < 0 ? text.length : next) - at);
    lines++;
    if (next < 0 || longest > kLineColumns) break;
    at = next + 1;
  }
  lineColumns = lines >= 2 && longest <= kLineColumns ? Math.max(longest, 1) : 0;
  fitFont();
}

function fitFont() {
  textArea.style.removeProperty('font-size');
  textArea.style.removeProperty('background-image');
  let wraps = false;
  if (lineColumns) {
    const style = getComputedStyle(textArea);
    if (!advance) {
      const probe = document.createElement('canvas').getContext('2d');
      probe.font = `100px ${style.fontFamily}`;
      advance = probe.measureText('0'.repeat(100)).width / 10000;
    }
    const width = textArea.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const fitting = Math.floor((4 * width) / (lineColumns * advance)) / 4;
    wraps = fitting < kSmallestFont;
    textArea.style.setProperty('font-size', `${Math.max(kSmallestFont, Math.min(parseFloat(style.fontSize), fitting))}px`);
  }
  textArea.wrap = lineColumns && !wraps ? 'off' : 'soft';
  textArea.classList.toggle('lines', lineColumns > 0 && !wraps);
  textArea.classList.toggle('wrapped-lines', wraps);
  if (wraps) shadeLines();
}

// Shades every other line of the text area's text, each over the rows it
// wraps into. A line wraps alone, each starting a row of its own: a hidden
// block of the same width and font for each line gives its rows.
let mirror = null;
function shadeLines() {
  const lines = textArea.value.split('\n');
  if (lines.length > kShadedLines) return;
  const style = getComputedStyle(textArea);
  if (!mirror) {
    mirror = document.createElement('div');
    mirror.className = 'mirror';
    mirror.setAttribute('aria-hidden', 'true');
    document.body.append(mirror);
  }
  mirror.style.width = `${textArea.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)}px`;
  mirror.style.font = style.font;
  mirror.replaceChildren(...lines.map((line) => {
    const block = document.createElement('div');
    block.textContent = line || ' ';  // an empty line takes a row
    return block;
  }));
  const bands = [];
  let top = parseFloat(style.paddingTop);
  Array.from(mirror.children, (block, i) => {
    const bottom = top + block.getBoundingClientRect().height;
    if (i % 2) bands.push(`transparent ${top}px`, `var(--band) ${top}px ${bottom}px`, `transparent ${bottom}px`);
    top = bottom;
  });
  mirror.replaceChildren();
  if (bands.length) textArea.style.setProperty('background-image', `linear-gradient(transparent 0, ${bands.join(', ')})`);
}

textArea.addEventListener('input', (event) => {
  if (!textArea.value || /^(insertFrom|history)/.test(event.inputType || '')) layOut();
});
// Only a new width changes the fit: a phone's height changes each time its
// keyboard shows, and the shading of a long text takes a moment to measure.
let laidOutWidth = window.innerWidth;
window.addEventListener('resize', () => {
  if (window.innerWidth === laidOutWidth) return;
  laidOutWidth = window.innerWidth;
  fitFont();
});

// Copy puts the whole text on the clipboard and says so on the button and
// in the status line; a browser that refuses is told in a message.
let copiedShown = 0;
async function copyText() {
  try {
    // A browser has the clipboard only for a page from a secure origin.
    if (!navigator.clipboard) throw new Error('no clipboard for a page that is not served over HTTPS');
    await navigator.clipboard.writeText(textArea.value);
  } catch (e) {
    const why = `The browser did not let the page use the clipboard (${e && e.message ? e.message : e}). ` +
                'Select the text and copy it yourself.';
    if (running) {
      setStatus(why);
      return;
    }
    running = {id: 0, command: 'copy', button: copyButton};
    finish({ok: false, reason: why});
    return;
  }
  copyButton.textContent = 'Copied';
  if (!running) setStatus('Copied: the whole text is on the clipboard.');
  const shown = ++copiedShown;
  setTimeout(() => {
    if (shown !== copiedShown) return;
    copyButton.textContent = 'Copy';
    if (!running && modelReady && statusText.textContent.startsWith('Copied')) setStatus(kReady);
  }, 2000);
}
copyButton.addEventListener('click', copyText);

buttons.encode.addEventListener('click', () => runCommand('encode'));
buttons.decode.addEventListener('click', () => runCommand('decode'));

// Offline use: the service worker keeps the page's files once it has seen
// them. Without one (a plain http:// address that is not this machine) the
// page still works, but only while the network is there.
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
showSealSign();
startWorker();
