// The text area holds characters, the commands work on bytes, as in the
// desktop window. The two conversions are each other's inverse for every
// NUL-free byte string whose line breaks are CR LF:
//   a line break of the text area (LF) is CR LF;
//   valid UTF-8 is its characters;
//   every other byte b is the lone low surrogate U+DC00 + b, which the text
//   area keeps but no keyboard produces.
// A lone surrogate that stands for no byte becomes U+FFFD, the replacement
// character. (Unlike the window's editor, the text area gives no meaning of
// its own to U+2028 and U+2029: they are plain characters here.)
'use strict';

const kEscapeBase = 0xdc00;

// Writes the bytes `text` stands for into `out`, which has room for
// 3 * text.length bytes; returns how many it wrote.
function textToBytesInto(text, out) {
  const n = text.length;
  let o = 0;
  for (let i = 0; i < n; i++) {
    const u = text.charCodeAt(i);
    if (u < 0x80) {
      if (u === 0x0a || u === 0x0d) {
        out[o++] = 0x0d;
        out[o++] = 0x0a;
        if (u === 0x0d && text.charCodeAt(i + 1) === 0x0a) i++;
      } else {
        out[o++] = u;
      }
    } else if (u < 0x800) {
      out[o++] = 0xc0 | (u >> 6);
      out[o++] = 0x80 | (u & 0x3f);
    } else if (u >= 0xd800 && u <= 0xdbff && i + 1 < n &&
               text.charCodeAt(i + 1) >= 0xdc00 && text.charCodeAt(i + 1) <= 0xdfff) {
      const c = 0x10000 + ((u - 0xd800) << 10) + (text.charCodeAt(++i) - 0xdc00);
      out[o++] = 0xf0 | (c >> 18);
      out[o++] = 0x80 | ((c >> 12) & 0x3f);
      out[o++] = 0x80 | ((c >> 6) & 0x3f);
      out[o++] = 0x80 | (c & 0x3f);
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xff) {
      out[o++] = u - kEscapeBase;
    } else if (u >= 0xd800 && u <= 0xdfff) {
      out[o++] = 0xef;
      out[o++] = 0xbf;
      out[o++] = 0xbd;
    } else {
      out[o++] = 0xe0 | (u >> 12);
      out[o++] = 0x80 | ((u >> 6) & 0x3f);
      out[o++] = 0x80 | (u & 0x3f);
    }
  }
  return o;
}

// How many bytes `text` stands for: what textToBytesInto writes for it.
function textByteCount(text) {
  const n = text.length;
  let count = 0;
  for (let i = 0; i < n; i++) {
    const u = text.charCodeAt(i);
    if (u < 0x80) {
      if (u === 0x0a || u === 0x0d) {
        count += 2;
        if (u === 0x0d && text.charCodeAt(i + 1) === 0x0a) i++;
      } else {
        count++;
      }
    } else if (u < 0x800) {
      count += 2;
    } else if (u >= 0xd800 && u <= 0xdbff && i + 1 < n &&
               text.charCodeAt(i + 1) >= 0xdc00 && text.charCodeAt(i + 1) <= 0xdfff) {
      count += 4;
      i++;
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xff) {
      count++;
    } else {
      count += 3;
    }
  }
  return count;
}

function isContinuation(b) {
  return (b & 0xc0) === 0x80;
}

// The code point of the valid UTF-8 sequence at bytes[i] (two to four bytes)
// and its length, or 0 when no valid sequence starts there. Overlong forms,
// surrogates and values past U+10FFFF are not valid.
function sequenceAt(bytes, i, end) {
  const b0 = bytes[i];
  const left = end - i;
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    if (left < 2 || !isContinuation(bytes[i + 1])) return 0;
    return (((b0 & 0x1f) << 6) | (bytes[i + 1] & 0x3f)) * 8 + 2;
  }
  if (b0 >= 0xe0 && b0 <= 0xef) {
    if (left < 3 || !isContinuation(bytes[i + 1]) || !isContinuation(bytes[i + 2])) return 0;
    if (b0 === 0xe0 && bytes[i + 1] < 0xa0) return 0;  // overlong
    if (b0 === 0xed && bytes[i + 1] >= 0xa0) return 0;  // surrogate
    return (((b0 & 0x0f) << 12) | ((bytes[i + 1] & 0x3f) << 6) | (bytes[i + 2] & 0x3f)) * 8 + 3;
  }
  if (b0 >= 0xf0 && b0 <= 0xf4) {
    if (left < 4 || !isContinuation(bytes[i + 1]) || !isContinuation(bytes[i + 2]) ||
        !isContinuation(bytes[i + 3])) return 0;
    if (b0 === 0xf0 && bytes[i + 1] < 0x90) return 0;  // overlong
    if (b0 === 0xf4 && bytes[i + 1] >= 0x90) return 0;  // past U+10FFFF
    return (((b0 & 0x07) << 18) | ((bytes[i + 1] & 0x3f) << 12) | ((bytes[i + 2] & 0x3f) << 6) |
            (bytes[i + 3] & 0x3f)) * 8 + 4;
  }
  return 0;
}

// The text area's text for `bytes`. A CR LF, and a lone CR or LF, is a line
// break.
function bytesToText(bytes) {
  const end = bytes.length;
  const units = new Uint16Array(end);  // never more units than bytes
  let o = 0;
  for (let i = 0; i < end;) {
    const b = bytes[i];
    if (b < 0x80) {
      if (b === 0x0d) {
        units[o++] = 0x0a;
        i += i + 1 < end && bytes[i + 1] === 0x0a ? 2 : 1;
      } else {
        units[o++] = b;
        i++;
      }
      continue;
    }
    const found = sequenceAt(bytes, i, end);
    if (found === 0) {
      units[o++] = kEscapeBase + b;
      i++;
      continue;
    }
    const length = found & 7;
    let c = (found - length) / 8;
    if (length === 4) {
      c -= 0x10000;
      units[o++] = 0xd800 + (c >> 10);
      units[o++] = 0xdc00 + (c & 0x3ff);
    } else {
      units[o++] = c;
    }
    i += length;
  }
  // In slices: a call takes only so many arguments.
  let text = '';
  const kSlice = 8192;
  for (let k = 0; k < o; k += kSlice)
    text += String.fromCharCode.apply(null, units.subarray(k, Math.min(o, k + kSlice)));
  return text;
}
