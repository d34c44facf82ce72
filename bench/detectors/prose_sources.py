"""The texts the prose report compares: held-out novels, disguised texts made
by the real tools, and excerpts of the model's training books (the control).

A source is one group for the grouped detector: a whole book, a whole
disguised file or a whole excerpt is never split between training and test.
"""

from __future__ import annotations

import random
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

import prose_text


@dataclass
class Source:
    name: str
    text: str
    # The book the words come from, for the control's excerpts (else None).
    book: str | None = None


def read_text(path: Path) -> str:
    return path.read_bytes().decode("utf-8", errors="replace")


def held_out_names(source_root: Path) -> list[str]:
    listed = source_root / "outside" / "texto" / "trainer" / "held-out.txt"
    return [line.strip() for line in read_text(listed).splitlines()
            if line.strip() and not line.startswith("#")]


def corpus_books(corpus: Path) -> dict[str, str]:
    """Every book of the corpus folder by file name, in name order."""
    books = {path.name: read_text(path) for path in sorted(corpus.glob("*.txt"))}
    if not books:
        raise SystemExit(f"no books (*.txt) in {corpus}")
    return books


def disguise(tools: Path, texto_args: list[str], payload: bytes, folder: Path) -> str:
    """The text the real tools make of `payload`, with the program's work-file
    names (so the begin line, and the text's start, are the ones users send)."""
    (folder / "Z.txt").write_bytes(payload)
    for command in ([str(tools / "uuencode.com"), "-o", "Z.txt"],
                    [str(tools / "texto.exe"), *texto_args, "Z.UUE>Z1.txt"]):
        done = subprocess.run(command, cwd=folder, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise SystemExit(f"{Path(command[0]).name} failed: {done.stderr.strip() or done.returncode}")
    text = read_text(folder / "Z1.txt")
    for name in ("Z.txt", "Z.UUE", "Z1.txt"):
        (folder / name).unlink()
    return text


def written(writer: Path, payload: bytes) -> str:
    """The text a writer program (payload on standard input, text on standard
    output) makes of `payload`."""
    done = subprocess.run([str(writer)], input=payload, capture_output=True)
    if done.returncode != 0:
        raise SystemExit(f"{writer} failed: {done.stderr.decode(errors='replace').strip() or done.returncode}")
    return done.stdout.decode("utf-8", errors="replace")


def disguised_files(tools: Path, texto_args: list[str], writer: Path | None, count: int, payload_bytes: int,
                    rng: random.Random) -> list[Source]:
    """`count` disguised texts, each of a random payload of `payload_bytes`
    (what compressed text looks like to the disguise), made by the tools or
    by `writer` when given."""
    needed = [writer] if writer else [tools / "uuencode.com", tools / "texto.exe"]
    for program in needed:
        if not program.is_file():
            raise SystemExit(f"no {program}: build it first (scripts/test builds the tools, "
                             "cmake --build build --target texto_exe uuencode_com first_format_writer)")
    files = []
    with tempfile.TemporaryDirectory(prefix="vextrel-prose-") as scratch:
        for index in range(count):
            payload = rng.randbytes(payload_bytes)
            text = written(writer, payload) if writer else disguise(tools, texto_args, payload, Path(scratch))
            files.append(Source(f"disguise-{index + 1:02d}", text))
    return files


def given_files(folder: Path) -> list[Source]:
    """Disguised texts made beforehand, one source a file (*.txt, name order)."""
    files = [Source(path.stem, read_text(path)) for path in sorted(folder.glob("*.txt"))]
    if not files:
        raise SystemExit(f"no disguised texts (*.txt) in {folder}")
    return files


def excerpts(books: dict[str, str], count: int, words_each: int, rng: random.Random) -> list[Source]:
    """`count` excerpts of about `words_each` words, whole paragraphs, each from
    a different book (drawn at random) at a random place in it."""
    names = sorted(books)
    if count > len(names):
        raise SystemExit(f"the control wants {count} books; the corpus has {len(names)} besides the held-out ones")
    chosen = []
    for name in rng.sample(names, count):
        paragraphs = prose_text.clean_paragraphs(books[name])
        sizes = [len(prose_text.words(p)) for p in paragraphs]
        # The last paragraph an excerpt may start at and still reach its size.
        last, total = len(paragraphs), 0
        while last > 0 and total < words_each:
            last -= 1
            total += sizes[last]
        first = rng.randrange(0, last + 1)
        taken, size = [], 0
        for paragraph, paragraph_size in zip(paragraphs[first:], sizes[first:]):
            if size >= words_each:
                break
            taken.append(paragraph)
            size += paragraph_size
        chosen.append(Source(f"excerpt-{name}", "\n\n".join(taken), book=name))
    return chosen
