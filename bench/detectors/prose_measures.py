"""Counts over a set of texts: punctuation, commas before function words,
sentence lengths and the cast of names. Each text is read through
prose_text, the same for books and disguise.
"""

from __future__ import annotations

import bisect
import re
from collections import Counter
from dataclasses import dataclass

import prose_text

PUNCTUATION = {
    ";": re.compile(r";"),
    ":": re.compile(r":"),
    "!": re.compile(r"!+"),
    "?": re.compile(r"\?+"),
    # "--" (em and en dashes become it when read) and a spaced hyphen.
    "dash": re.compile(r"--+| - "),
    ",": re.compile(r","),
}

# Function words a comma rarely stands before in the books: prepositions and
# forms of "be" and "have".
PREPOSITIONS = ("of", "to", "in", "for", "with", "at", "by", "from", "on", "into")
VERBS = ("was", "is", "were", "are", "be", "been", "had", "have", "has")
_COMMA_THEN_WORD = re.compile(r",\s*([A-Za-z]+)\b")

PASSAGE_WORDS = 500


@dataclass
class Punctuation:
    words: int
    per_thousand: dict[str, float]
    # ", of" ... per 1,000 words, and the share of commas so followed.
    comma_preposition: float
    comma_verb: float
    commas_so_followed: float
    comma_before: dict[str, float]  # per word: share of its uses with a comma before


def punctuation(paragraphs: list[str]) -> Punctuation:
    text = "\n".join(paragraphs)
    words = prose_text.words(text)
    per_thousand = {mark: 1000 * len(pattern.findall(text)) / len(words)
                    for mark, pattern in PUNCTUATION.items()}
    after_comma = Counter(match.group(1).lower() for match in _COMMA_THEN_WORD.finditer(text))
    uses = Counter(word.lower() for word in words)
    commas = max(1, len(PUNCTUATION[","].findall(text)))
    to_preposition = sum(after_comma[w] for w in PREPOSITIONS)
    to_verb = sum(after_comma[w] for w in VERBS)
    return Punctuation(
        words=len(words),
        per_thousand=per_thousand,
        comma_preposition=1000 * to_preposition / len(words),
        comma_verb=1000 * to_verb / len(words),
        commas_so_followed=(to_preposition + to_verb) / commas,
        comma_before={w: after_comma[w] / max(1, uses[w]) for w in PREPOSITIONS + VERBS},
    )


@dataclass
class Lengths:
    lengths: list[int]

    def share(self, low: int, high: int | None = None) -> float:
        inside = [n for n in self.lengths if n >= low and (high is None or n <= high)]
        return len(inside) / len(self.lengths)

    def mean(self) -> float:
        return sum(self.lengths) / len(self.lengths)


def sentence_lengths(sentences: list[prose_text.Sentence]) -> Lengths:
    return Lengths([len(s.words) for s in sentences])


def ks_distance(a: list[int], b: list[int]) -> float:
    """Kolmogorov-Smirnov distance: the widest gap between the two empirical
    distribution functions."""
    a, b = sorted(a), sorted(b)
    return max(abs(bisect.bisect_right(a, x) / len(a) - bisect.bisect_right(b, x) / len(b))
               for x in set(a) | set(b))


@dataclass
class Cast:
    passages: int
    with_names: int
    mean_novels: float  # over passages with at least one name that has a home
    most_novels: int


def cast(texts_tokens: list[list[prose_text.Token]], homes: prose_text.NameHomes) -> Cast:
    """How many novels the names of each 500-word passage come from. Passages
    are consecutive and whole, within one text."""
    counts = []
    passages = 0
    for tokens in texts_tokens:
        for first in range(0, len(tokens) - PASSAGE_WORDS + 1, PASSAGE_WORDS):
            passages += 1
            novels = homes.homes_of(tokens[first:first + PASSAGE_WORDS])
            if novels:
                counts.append(len(novels))
    return Cast(passages, len(counts), sum(counts) / max(1, len(counts)), max(counts, default=0))
