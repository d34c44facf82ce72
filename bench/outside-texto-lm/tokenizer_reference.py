#!/usr/bin/env python3
"""Checks the language model's tokenizer against the reference tokenizer
(`tokenizers`, pinned with its hash in requirements-reference.txt, installed
into a virtual environment of its own on the first run), token for token:

    tokenizer_reference.py --model FOLDER [--tool LM_TOKENIZE] [--corpus DIR]
                           [--random N] [--seed S] [--fixture OUT]

FOLDER holds the model's tokenizer.json (the reference reads that) and
vocab.json with merges.txt (ours reads those where they are). First the
class (letter, number, space, other) of every code point, as the
reference's pre-tokeniser tells them apart; then every book (*.txt) of DIR
is encoded by both; then N random texts: bytes of any value,
and UTF-8 of code points from every plane (but those whose class differs
for want of a newer Unicode version here). The reference takes text only:
for bytes that are not UTF-8 it is given what a decoder makes of them
(U+FFFD for each ill-formed part), cuts that into pieces with its own
pre-tokeniser, and its BPE model then encodes each piece's original bytes,
as ours treats such bytes (see outside/texto/lm/tokenizer/pretokenize.h).

--make-fixture-model DIR trains a small byte-level BPE model of the GPT-2
kind with the reference's trainer on DIR/training-text, into DIR/vocab.json
and DIR/merges.txt (the tests' own model). --fixture OUT writes the reference's ids of the texts in OUT's folder
(fixtures/*.txt beside the tests) as OUT, for the tests to compare with.
Prints one line a book and ends with "N passed, N failed".
"""

import argparse
import codecs
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
VENV = os.path.join(ROOT, "build", "lm-reference-venv")


def in_venv():
    """Re-runs this script in its virtual environment (made on first use)."""
    python = os.path.join(VENV, "bin", "python")
    if os.path.realpath(sys.prefix) == os.path.realpath(VENV):
        return
    if not os.path.exists(python):
        subprocess.run([sys.executable, "-m", "venv", VENV], check=True)
        subprocess.run([python, "-m", "pip", "install", "-q", "--no-deps", "--require-hashes", "-r",
                        os.path.join(HERE, "requirements-reference.txt")], check=True)
    os.execv(python, [python] + sys.argv)


def byte_stand_ins():
    """GPT-2's printable stand-in for each byte."""
    printable = list(range(0x21, 0x7F)) + list(range(0xA1, 0xAD)) + list(range(0xAE, 0x100))
    table, extra = {}, 0
    for b in range(256):
        if b in printable:
            table[b] = chr(b)
        else:
            table[b] = chr(0x100 + extra)
            extra += 1
    return table


class ErrorSpans:
    """A decoding error handler that notes where each ill-formed part was."""

    def __init__(self):
        self.spans = []
        codecs.register_error("lm-reference-note", self)

    def __call__(self, error):
        self.spans.append((error.start, error.end))
        return ("\ufffd", error.end)


def reference_ids(tokenizer, data, notes, stand_ins):
    try:
        return tokenizer.encode(data.decode("utf-8")).ids
    except UnicodeDecodeError:
        pass
    notes.spans = []
    text = data.decode("utf-8", errors="lm-reference-note")
    errors = dict(notes.spans)
    starts, at = [], 0  # the byte where each character of `text` starts
    for ch in text:
        starts.append(at)
        at = errors[at] if at in errors else at + len(ch.encode("utf-8"))
    starts.append(len(data))
    ids = []
    for _, (first, last) in tokenizer.pre_tokenizer.pre_tokenize_str(text):
        piece = data[starts[first]:starts[last]]
        ids += [token.id for token in tokenizer.model.tokenize("".join(stand_ins[b] for b in piece))]
    return ids


def class_differences(tokenizer, table):
    """The code points whose class (letter, number, space, other) the
    reference's pre-tokeniser and our table (character_classes.inc) see
    differently: each is tried after a letter, a digit and a full stop."""
    ours = {}
    with open(table, encoding="utf-8") as f:
        for first, last, kind in re.findall(r"\{0x([0-9a-f]+), 0x([0-9a-f]+), k(\w+)\}", f.read()):
            for c in range(int(first, 16), int(last, 16) + 1):
                ours[c] = kind
    split = tokenizer.pre_tokenizer.pre_tokenize_str
    differ = []
    for c in range(0x110000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        ch = chr(c)
        kind = ("Letter" if len(split("x" + ch)) == 1 else "Number" if len(split("5" + ch)) == 1
                else "Other" if len(split("." + ch)) == 1 else "Space")
        if kind != ours.get(c, "Space" if c == 0x20 else "Other"):
            differ.append(c)
    return differ


def assigned_code_points(data):
    """The code points UnicodeData.txt (of DATA) assigns."""
    assigned, first = set(), None
    with open(os.path.join(data, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            point = int(fields[0], 16)
            if fields[1].endswith(", First>"):
                first = point
            elif fields[1].endswith(", Last>"):
                assigned.update(range(first, point + 1))
            else:
                assigned.add(point)
    return assigned


def load_reference(folder):
    """The reference tokenizer from the model's tokenizer.json, else from
    its vocab.json and merges.txt as the GPT-2 tokenizer is put together."""
    from tokenizers import Tokenizer, decoders, models, pre_tokenizers
    if os.path.exists(os.path.join(folder, "tokenizer.json")):
        return Tokenizer.from_file(os.path.join(folder, "tokenizer.json"))
    tokenizer = Tokenizer(models.BPE.from_file(os.path.join(folder, "vocab.json"),
                                               os.path.join(folder, "merges.txt")))
    tokenizer.pre_tokenizer = pre_tokenizers.ByteLevel(add_prefix_space=False)
    tokenizer.decoder = decoders.ByteLevel()
    return tokenizer


def make_fixture_model(folder):
    from tokenizers import Tokenizer, models, pre_tokenizers, trainers
    tokenizer = Tokenizer(models.BPE())
    tokenizer.pre_tokenizer = pre_tokenizers.ByteLevel(add_prefix_space=False)
    trainer = trainers.BpeTrainer(vocab_size=700, initial_alphabet=pre_tokenizers.ByteLevel.alphabet(),
                                  show_progress=False)
    tokenizer.train([os.path.join(folder, "training-text")], trainer)
    tokenizer.model.save(folder)


def random_texts(count, seed, avoid):
    rng = random.Random(seed)
    for i in range(count):
        length = rng.choice([1, 2, 3, 5, 8, 40, 300, 3000])
        kind = i % 3
        if kind == 0:  # any bytes
            yield bytes(rng.randrange(256) for _ in range(length))
        elif kind == 1:  # mostly ASCII prose characters, some of anything
            alphabet = b"  \n\t'sretvmldaAZ09.,-!"
            yield bytes(rng.choice(alphabet) if rng.random() < 0.9 else rng.randrange(256) for _ in range(length))
        else:  # code points of every plane, with spaces between
            chars = []
            for _ in range(length):
                c = rng.choice([rng.randrange(0x80), rng.randrange(0x800), rng.randrange(0x10000),
                                rng.randrange(0x110000), 0x20])
                if not 0xD800 <= c <= 0xDFFF and c not in avoid:
                    chars.append(chr(c))
            yield "".join(chars).encode("utf-8")


def ours(tool, model, paths):
    out = subprocess.run([tool, model] + paths, check=True, capture_output=True, text=True).stdout
    return [[int(x) for x in line.split()] for line in out.splitlines()]


def compare(name, want, got, data):
    if want == got:
        return True
    i = next((k for k in range(min(len(want), len(got))) if want[k] != got[k]), min(len(want), len(got)))
    print(f"FAIL {name}: first difference at token {i} of {len(want)}: reference {want[i:i + 6]}, ours {got[i:i + 6]};"
          f" text {data[:120]!r}")
    return False


def main():
    in_venv()
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--model")
    parser.add_argument("--make-fixture-model")
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "bench-bin", "lm_tokenize"))
    parser.add_argument("--corpus", default=os.path.join(ROOT, "..", "shared", "corpus"))
    parser.add_argument("--random", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--fixture")
    parser.add_argument("--unicode-data", default="/usr/share/unicode")
    args = parser.parse_args()
    if args.make_fixture_model:
        make_fixture_model(args.make_fixture_model)
        return 0
    if not args.model:
        parser.error("--model is required")
    tokenizer = load_reference(args.model)
    notes, stand_ins = ErrorSpans(), byte_stand_ins()

    if args.fixture:
        folder = os.path.dirname(os.path.abspath(args.fixture))
        with open(args.fixture, "w", encoding="utf-8") as out:
            out.write("# The reference tokenizer's ids of each text here; made by "
                      "bench/outside-texto-lm/tokenizer_reference.py --fixture.\n")
            for name in sorted(os.listdir(folder)):
                if name.endswith(".txt"):
                    with open(os.path.join(folder, name), "rb") as f:
                        data = f.read()
                    ids = reference_ids(tokenizer, data, notes, stand_ins)
                    out.write(name + ": " + " ".join(map(str, ids)) + "\n")
        return 0

    passed = failed = 0
    table = os.path.join(ROOT, "outside", "texto", "lm", "tokenizer", "character_classes.inc")
    with open(table, encoding="utf-8") as f:
        version = re.search(r'kUnicodeVersion\[\] = "([^"]+)"', f.read()).group(1)
    differ = class_differences(tokenizer, table)
    known = set(differ) - assigned_code_points(args.unicode_data)
    if known == set(differ):
        passed += 1
        print(f"ok character classes: every code point alike but {len(differ)} that Unicode {version}"
              " leaves unassigned and the reference's newer Unicode assigns (the random texts leave them out)")
    else:
        failed += 1
        print("FAIL character classes differ at " + ", ".join(f"U+{c:04X}" for c in sorted(set(differ) - known)[:40]))
    books = sorted(os.path.join(args.corpus, n) for n in os.listdir(args.corpus) if n.endswith(".txt"))
    for path, got in zip(books, ours(args.tool, args.model, books)):
        with open(path, "rb") as f:
            data = f.read()
        want = reference_ids(tokenizer, data, notes, stand_ins)
        if compare(os.path.basename(path), want, got, data):
            passed += 1
            print(f"ok {os.path.basename(path)}: {len(data)} bytes, {len(want)} tokens, token for token")
        else:
            failed += 1
    with tempfile.TemporaryDirectory() as scratch:
        texts = list(random_texts(args.random, args.seed, set(differ)))
        paths = []
        for i, data in enumerate(texts):
            paths.append(os.path.join(scratch, f"{i}.bin"))
            with open(paths[-1], "wb") as f:
                f.write(data)
        got_all = []
        for k in range(0, len(paths), 500):
            got_all += ours(args.tool, args.model, paths[k:k + 500])
        bad = 0
        for i, (data, got) in enumerate(zip(texts, got_all)):
            if not compare(f"random text {i}", reference_ids(tokenizer, data, notes, stand_ins), got, data):
                bad += 1
        print(f"{'ok' if bad == 0 else 'FAIL'} random texts: {len(texts) - bad} of {len(texts)} token for token")
        passed, failed = passed + (bad == 0), failed + (bad != 0)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
