"""How often Link Grammar (its English dictionary) parses a sentence whole.

Sentences of 5-30 words (prose_text's sentences and words) are drawn at
random, 40 from each length band (5-9, 10-14, 15-19, 20-24, 25-30 words),
so both sides are compared at matched lengths; a side with fewer in a band
gives what it has. Quotation marks are taken out before parsing (the same
for both sides: dialogue's quotes are not what is measured). A sentence
counts as parsed when the parser finds a linkage with no null link (no
word left out); the parser is asked for exactly that (null links 0 to 0),
with spelling guesses off and at most 10 s a sentence. A parse that runs out
of time counts as not parsed, and is counted apart.
"""

from __future__ import annotations

import random
import re
from dataclasses import dataclass

import prose_text

BANDS = ((5, 9), (10, 14), (15, 19), (20, 24), (25, 30))
PER_BAND = 40
SECONDS = 10


def sample(sentences: list[prose_text.Sentence], rng: random.Random,
           per_band: int = PER_BAND) -> list[prose_text.Sentence]:
    chosen = []
    for low, high in BANDS:
        band = [s for s in sentences if low <= len(s.words) <= high]
        chosen += rng.sample(band, min(per_band, len(band)))
    return chosen


@dataclass
class ParseResult:
    sentences: int
    parsed: int
    timed_out: int
    by_band: list[tuple[int, int]]  # (parsed, sentences) per band

    @property
    def share(self) -> float:
        return self.parsed / max(1, self.sentences)

    def ratio_to(self, real: "ParseResult") -> float:
        """This side's share against the share `real` has at this side's mix of
        lengths (band by band), over the bands both sides fill."""
        parsed = sentences = 0
        expected = 0.0
        for (a, n), (real_a, real_n) in zip(self.by_band, real.by_band):
            if n and real_n:
                parsed += a
                sentences += n
                expected += n * real_a / real_n
        return parsed / expected if expected else float("nan")


class Parser:
    def __init__(self):
        import linkgrammar
        self._lg = linkgrammar
        # The library's notes (its locale, its dictionary) are not ours to print.
        linkgrammar.LG_Error.set_handler(lambda *_: None)
        self._dictionary = linkgrammar.Dictionary("en")
        self._options = linkgrammar.ParseOptions(
            min_null_count=0, max_null_count=0, max_parse_time=SECONDS, linkage_limit=1,
            spell_guess=0, islands_ok=False, repeatable_rand=True, verbosity=0)

    def parses(self, text: str) -> bool | None:
        """True when parsed whole, False when not, None when out of time."""
        text = re.sub(r"[\"]|(?<![A-Za-z])'|'(?![A-Za-z])", " ", text)
        sentence = self._lg.Sentence(" ".join(text.split()), self._dictionary, self._options)
        try:
            return len(sentence.parse()) > 0
        except self._lg.LG_TimerExhausted:
            return None

    def measure(self, sentences: list[prose_text.Sentence]) -> ParseResult:
        parsed = timed_out = 0
        by_band = [[0, 0] for _ in BANDS]
        for s in sentences:
            verdict = self.parses(s.text)
            band = next(i for i, (low, high) in enumerate(BANDS) if low <= len(s.words) <= high)
            by_band[band][1] += 1
            if verdict:
                parsed += 1
                by_band[band][0] += 1
            elif verdict is None:
                timed_out += 1
        return ParseResult(len(sentences), parsed, timed_out, [tuple(b) for b in by_band])
