#!/usr/bin/python3
"""How well the disguise passes for real novels: the prose report.

Random payloads (what compressed text looks like to the disguise) go through
the real uuencode.com and texto.exe, making separate disguised files of a
few thousand words each (20 of 3,000 random bytes by default). They are
measured against the novels the disguise's model never saw
(outside/texto/trainer/held-out.txt), and so is the control: one excerpt as
long as a disguised file from each of 20 of the model's training books,
drawn at random, in the disguise's place (real prose against real prose).
The yardsticks:

  - a grouped logistic-regression detector on 45-word windows (word 1-2-grams
    and character 3-5-grams; whole sources held out per fold; its real side
    is the held-out novels and the training books the control leaves)
    - prose_classifier
  - the share of sentences of 5-30 words that Link Grammar parses with no
    null link, at matched lengths - prose_parse
  - punctuation per 1,000 words, and commas before prepositions and verbs
  - the novels that the names of a 500-word passage come from
  - sentence lengths: Kolmogorov-Smirnov distance to the novels, the share
    over 45 words and of 32-39 words
Every text is read by prose_text, the same rules for both sides.

Run from the source tree, after the tools are built (scripts/test does):
  bench/detectors/prose_report.py [--tools DIR] [--texto-arg ARG]... [--corpus DIR]
      [--writer PROGRAM | --texts DIR] [--files N] [--payload BYTES] [--per-band N]
      [--seed N] [--no-control]
--tools is the folder of uuencode.com and texto.exe (build/bin by default);
--texto-arg hands texto.exe one more argument before its 'IN>OUT' (repeat
it for more); --writer makes the texts with another program (the payload on
its standard input, the text on its standard output: the first format
through build/bench-bin/first_format_writer); --texts measures disguised
texts made beforehand (*.txt in DIR). The corpus is ../shared/corpus beside
the source tree (or beside the main working tree of a git worktree) unless
--corpus names another. Its Debian packages (scikit-learn and Link Grammar:
prose_bench_packages in scripts/setup.sh) are installed when missing.
"""

from __future__ import annotations

import argparse
import os
import random
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # nothing left beside the sources

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
SYSTEM_PYTHON = "/usr/bin/python3"


def ensure_packages() -> None:
    """Runs under Debian's Python with the benchmark's packages, installing
    them (through scripts/setup.sh) and starting again when they are missing."""
    try:
        import linkgrammar  # noqa: F401
        import sklearn  # noqa: F401
        return
    except ImportError:
        pass
    if sys.executable != SYSTEM_PYTHON and Path(SYSTEM_PYTHON).exists() and not os.environ.get("PROSE_REPORT_AGAIN"):
        os.environ["PROSE_REPORT_AGAIN"] = "1"
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, *sys.argv])
    if os.environ.get("PROSE_REPORT_INSTALLED"):
        raise SystemExit("scikit-learn or Link Grammar still missing after installing prose_bench_packages")
    print("installing the report's packages (scripts/setup.sh: prose_bench_packages)", file=sys.stderr)
    subprocess.run(["bash", "-c", f'source "{ROOT}/scripts/setup.sh" && ensure_packages "${{prose_bench_packages[@]}}"'],
                   check=True)
    os.environ["PROSE_REPORT_INSTALLED"] = "1"
    os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, *sys.argv])


def default_corpus() -> Path:
    """../shared/corpus beside the source tree; in a git worktree kept
    elsewhere, beside the repository's main working tree."""
    beside = ROOT.parent / "shared" / "corpus"
    if beside.is_dir():
        return beside
    common = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--path-format=absolute", "--git-common-dir"],
                            capture_output=True, text=True)
    if common.returncode == 0 and common.stdout.strip():
        main_beside = Path(common.stdout.strip()).parent.parent / "shared" / "corpus"
        if main_beside.is_dir():
            return main_beside
    return beside


def read_options() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description="How well the disguise passes for real novels.")
    parser.add_argument("--tools", type=Path, default=ROOT / "build" / "bin",
                        help="folder of uuencode.com and texto.exe (default: build/bin)")
    parser.add_argument("--texto-arg", action="append", default=[], metavar="ARG",
                        help="one more argument for texto.exe before 'IN>OUT' (repeatable)")
    parser.add_argument("--corpus", type=Path, default=default_corpus(),
                        help="folder of the novels (default: ../shared/corpus beside the source tree)")
    parser.add_argument("--writer", type=Path,
                        help="make the texts with this program instead (payload on standard input, text on "
                             "standard output), e.g. build/bench-bin/first_format_writer")
    parser.add_argument("--texts", type=Path, help="measure the disguised texts (*.txt) in this folder")
    parser.add_argument("--files", type=int, default=20, help="disguised files to make (default 20)")
    parser.add_argument("--payload", type=int, default=3000,
                        help="random bytes in each (default 3000, about 4,000 words of text)")
    parser.add_argument("--per-band", type=int, default=40,
                        help="sentences parsed from each length band of each side (default 40)")
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--no-control", action="store_true", help="leave out the real-vs-real control")
    # texto.exe's arguments start with "-": take the word after --texto-arg
    # as its value whatever it looks like.
    arguments, given = [], iter(sys.argv[1:])
    for argument in given:
        arguments.append(f"--texto-arg={next(given, '')}" if argument == "--texto-arg" else argument)
    return parser.parse_args(arguments)


class Side:
    """One kind of text, read once: its sources' paragraphs, sentences,
    words marked for names, and windows."""

    def __init__(self, label: str, sources):
        import prose_classifier
        import prose_text
        self.label = label
        self.paragraphs = {s.name: prose_text.clean_paragraphs(s.text) for s in sources}
        by_source = [[x for p in ps for x in prose_text.sentences(p)] for ps in self.paragraphs.values()]
        self.sentences = [x for xs in by_source for x in xs]
        self.tokens = [[prose_text.Token(w, i in x.starts) for x in xs for i, w in enumerate(x.words)]
                       for xs in by_source]
        self.windows = {name: prose_classifier.windows(ps) for name, ps in self.paragraphs.items()}
        self.words = sum(len(t) for t in self.tokens)


CONTROL_BOOKS = 20


def short(book: str) -> str:
    return book.removesuffix(".txt")


def percent(x: float) -> str:
    return f"{100 * x:.1f}%"


def main() -> None:
    ensure_packages()
    sys.path.insert(0, str(HERE))
    import prose_classifier
    import prose_measures
    import prose_parse
    import prose_sources
    import prose_text

    options = read_options()
    started = time.monotonic()
    rng = random.Random(options.seed)
    books = prose_sources.corpus_books(options.corpus)
    held_out = prose_sources.held_out_names(ROOT)
    missing = [name for name in held_out if name not in books]
    if missing:
        raise SystemExit(f"held-out books missing from {options.corpus}: {', '.join(missing)}")
    training = {name: text for name, text in books.items() if name not in held_out}

    if options.texts:
        made = prose_sources.given_files(options.texts)
        what = f"the texts in {options.texts}"
    else:
        made = prose_sources.disguised_files(options.tools, options.texto_arg, options.writer, options.files,
                                             options.payload, rng)
        what = (str(options.writer) if options.writer
                else f"texto.exe {' '.join(options.texto_arg + ['IN>OUT'])} from {options.tools}")
    # The control's books, drawn once, whether or not the control runs: the
    # detector's real side is the held-out novels and the training books left.
    control_books = sorted(rng.sample(sorted(training), CONTROL_BOOKS))
    real = Side("held-out novels", [prose_sources.Source(name, books[name]) for name in held_out])
    sides = [Side("disguise", made)]
    words_each = sides[0].words // len(made)
    if not options.no_control:
        control = prose_sources.excerpts({name: training[name] for name in control_books}, CONTROL_BOOKS,
                                         words_each, rng)
        sides.append(Side("control", control))
    more_real = Side("more real", [prose_sources.Source(name, text) for name, text in training.items()
                                    if name not in control_books])
    detector_real = {**real.windows, **more_real.windows}
    print(f"disguise: {what}; {len(made)} files, {sides[0].words:,} words "
          f"({words_each:,} a file); real: {', '.join(held_out)} ({real.words:,} words)")
    if not options.no_control:
        print("control: one excerpt of about as many words from each of " + ", ".join(short(b) for b in control_books))
    print("the detector's real side also has " + ", ".join(short(b) for b in more_real.windows))
    print(f"reading: {time.monotonic() - started:.0f} s", flush=True)

    # Names and their homes, from every book of the corpus.
    homes = prose_text.NameHomes({name: prose_text.tokens(text) for name, text in books.items()})
    print(f"names: {len(homes.names):,} in the corpus, {len(homes.home):,} with a home book "
          f"({time.monotonic() - started:.0f} s)", flush=True)

    rows: list[tuple[str, list[str]]] = []

    def row(name: str, values: list[str]) -> None:
        rows.append((name, values))

    # The detector.
    detector = []
    for side in sides:
        if len([ws for ws in side.windows.values() if ws]) < prose_classifier.FOLDS:
            raise SystemExit(f"the detector needs at least {prose_classifier.FOLDS} texts of "
                             f"{prose_classifier.WINDOW_WORDS} words or more on each side")
        detector.append(prose_classifier.grouped_accuracy(detector_real, side.windows, set(held_out),
                                                          random.Random(options.seed)))
    print(f"detector: {time.monotonic() - started:.0f} s", flush=True)
    row("logistic regression, 45-word windows, 5 grouped folds: balanced accuracy against the held-out novels",
        ["-"] + [percent(r.accuracy) for r in detector])
    row("... held-out novels' windows called real / every real novel's / other windows called other",
        ["-"] + [f"{percent(r.held_out_right)} / {percent(r.real_right)} / {percent(r.other_right)}"
                 for r in detector])
    row("... windows, real / other", ["-"] + [f"{r.real_windows:,} / {r.other_windows:,}" for r in detector])

    # The parser.
    parser = prose_parse.Parser()
    parse_rng = random.Random(options.seed)
    parses = [parser.measure(prose_parse.sample(side.sentences, parse_rng, options.per_band)) for side in [real] + sides]
    print(f"parser: {time.monotonic() - started:.0f} s", flush=True)
    row(f"Link Grammar parses whole, 5-30 words ({options.per_band} a band)",
        [f"{percent(p.share)} of {p.sentences}" + (f", {p.timed_out} out of time" if p.timed_out else "")
         for p in parses])
    row("... ratio to the novels at the same lengths", ["1"] + [f"{p.ratio_to(parses[0]):.2f}" for p in parses[1:]])
    row("... by band, 5-9 / 10-14 / 15-19 / 20-24 / 25-30",
        [" / ".join(f"{a}/{n}" for a, n in p.by_band) for p in parses])

    # Punctuation and commas.
    marks = [prose_measures.punctuation([p for ps in side.paragraphs.values() for p in ps])
             for side in [real] + sides]
    for mark in (";", ":", "!", "?", "dash", ","):
        name = "dashes (--, em, en)" if mark == "dash" else f"`{mark}`"
        row(f"{name} per 1,000 words", [f"{m.per_thousand[mark]:.1f}" for m in marks])
    row("comma before a preposition (of, to, in, for, ...) per 1,000 words",
        [f"{m.comma_preposition:.1f}" for m in marks])
    row("comma before was/is/were/are/be/been/had/have/has per 1,000 words", [f"{m.comma_verb:.1f}" for m in marks])
    row("... share of commas so placed", [percent(m.commas_so_followed) for m in marks])
    row('... share of "of" / "to" / "was" with a comma before',
        [" / ".join(percent(m.comma_before[w]) for w in ("of", "to", "was")) for m in marks])

    # The cast.
    casts = [prose_measures.cast(side.tokens, homes) for side in [real] + sides]
    row("novels the names of a 500-word passage come from (mean; most)",
        [f"{c.mean_novels:.2f}; {c.most_novels}" for c in casts])
    row("... passages with a name that has a home", [f"{c.with_names} of {c.passages}" for c in casts])

    # Sentence lengths.
    lengths = [prose_measures.sentence_lengths(side.sentences) for side in [real] + sides]
    row("sentence lengths: Kolmogorov-Smirnov distance to the novels",
        ["0"] + [f"{prose_measures.ks_distance(lengths[0].lengths, x.lengths):.3f}" for x in lengths[1:]])
    row("sentences over 45 words / of 32-39 words",
        [f"{percent(x.share(46))} / {percent(x.share(32, 39))}" for x in lengths])
    row("mean sentence length (words); sentences",
        [f"{x.mean():.1f}; {len(x.lengths):,}" for x in lengths])

    header = ["what", real.label] + [side.label for side in sides]
    print()
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for name, values in rows:
        print("| " + " | ".join([name] + values) + " |")
    print(f"\nseed {options.seed}; {time.monotonic() - started:.0f} s")


if __name__ == "__main__":
    main()
