#!/usr/bin/env python3
"""How the disguise reads to a person, measured blind.

`make`: disguises the benchmark's letters (and random data) with texto.exe in
the format asked for, cuts the disguised texts and held-out novels into
sentences, and shuffles an equal number of each into one numbered sheet
(sheet.txt) for a reader who is not told which is which; the key
(key.json) stays apart. The reader writes one line a sentence, "N person|
machine G" with G the grammar from 0 (broken) to 2 (sound).

`score`: reads the reader's verdicts against the key and prints the share of
each side's sentences taken for a person's and their mean grammar.

    blind_reading.py make  --bin build/bin --out DIR [--model[=NAME]] [--count 40] [--seed 2027]
    blind_reading.py score --out DIR VERDICTS
"""

from __future__ import annotations

import argparse
import json
import os
import random
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CORPUS = ROOT.parent / "shared" / "corpus"
HELD_OUT = ROOT / "outside" / "texto" / "trainer" / "held-out.txt"
LETTERS = ROOT / "bench" / "outside-texto" / "letters"

SENTENCE_END = re.compile(r'(?<=[.!?])["\')]?\s+(?=["\'(]?[A-Z])')


# What mail and the disguise write: plain quotes and dashes, so that the
# reader cannot tell the two sides by their typography.
PLAIN = str.maketrans({"\u201c": '"', "\u201d": '"', "\u2018": "'", "\u2019": "'", "\u2014": "--", "_": ""})


def sentences(text: str) -> list[str]:
    """The whole sentences of `text`, its paragraphs' lines joined, of 5 to
    50 words, with no quotation left open, in plain punctuation."""
    text = text.translate(PLAIN)
    found = []
    for paragraph in re.split(r"\n\s*\n", text):
        flat = " ".join(paragraph.split())
        for s in SENTENCE_END.split(flat):
            words = s.split()
            if 5 <= len(words) <= 50 and s[-1] in '.!?"\'' and s.count('"') % 2 == 0 and s[0].isupper():
                found.append(s)
    return found


def novel_body(path: Path) -> str:
    text = path.read_text(encoding="utf-8", errors="replace")
    start = text.find("*** START OF")
    end = text.find("*** END OF")
    if start >= 0:
        text = text[text.find("\n", start) + 1:]
    if end >= 0:
        text = text[:end]
    return text


def disguise(tools: Path, data: bytes, model: str | None) -> str:
    with tempfile.TemporaryDirectory() as work:
        Path(work, "Z.txt").write_bytes(b"BEGIN\r\n" + data)
        subprocess.run([str(tools / "uuencode.com"), "-o", "Z.txt"], cwd=work, check=True)
        args = [str(tools / "texto.exe")]
        if model is not None:
            args.append("--model" if model == "" else f"--model={model}")
        subprocess.run(args + ["Z.UUE>Z1.txt"], cwd=work, check=True)
        return Path(work, "Z1.txt").read_text(encoding="utf-8")


def make(args: argparse.Namespace) -> None:
    rng = random.Random(args.seed)
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    tools = Path(args.bin).resolve()
    disguised: list[str] = []
    inputs = [p.read_bytes()[:1024] for p in sorted(LETTERS.glob("*.txt"))]
    while len(disguised) < 3 * args.count:
        data = inputs.pop(0) if inputs else rng.randbytes(rng.randint(200, 1200))
        disguised += sentences(disguise(tools, data, args.model))
    real: list[str] = []
    for name in HELD_OUT.read_text().split():
        real += sentences(novel_body(CORPUS / name))
    picked = [(s, "disguise") for s in rng.sample(disguised, args.count)]
    picked += [(s, "real") for s in rng.sample(real, args.count)]
    rng.shuffle(picked)
    with open(out / "sheet.txt", "w", encoding="utf-8") as sheet:
        for n, (s, _) in enumerate(picked, 1):
            sheet.write(f"{n}. {s}\n")
    (out / "key.json").write_text(json.dumps([kind for _, kind in picked]))
    print(f"{len(picked)} sentences in {out / 'sheet.txt'}; the key in {out / 'key.json'}")


def score(args: argparse.Namespace) -> None:
    key = json.loads(Path(args.out, "key.json").read_text())
    taken = {"disguise": [0, 0, 0.0], "real": [0, 0, 0.0]}  # person, judged, grammar
    for line in Path(args.verdicts).read_text().splitlines():
        m = re.match(r"\s*(\d+)\W+(person|machine)\W+([012])", line, re.I)
        if not m:
            continue
        kind = key[int(m.group(1)) - 1]
        taken[kind][0] += m.group(2).lower() == "person"
        taken[kind][1] += 1
        taken[kind][2] += int(m.group(3))
    for kind, (person, judged, grammar) in taken.items():
        if judged:
            print(f"{kind}: {person} of {judged} taken for a person's ({100 * person / judged:.0f}%), "
                  f"grammar {grammar / judged:.2f} of 2")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="what", required=True)
    m = sub.add_parser("make")
    m.add_argument("--bin", required=True)
    m.add_argument("--out", required=True)
    m.add_argument("--model", nargs="?", const="", default=None)
    m.add_argument("--count", type=int, default=40)
    m.add_argument("--seed", type=int, default=2027)
    s = sub.add_parser("score")
    s.add_argument("--out", required=True)
    s.add_argument("verdicts")
    args = parser.parse_args()
    (make if args.what == "make" else score)(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
