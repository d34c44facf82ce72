"""Reading prose the same way on both sides: books and disguised texts.

Every measure of the prose report goes through this module, so a rule here
treats a novel and a disguised text alike. Standard library only (the test
runs without the benchmark's packages).

Cleaning (clean_paragraphs):
  - Typographic marks become their plain forms, as a mail program may make
    them anyway: curly quotes and apostrophes -> ' and ", em and en dashes ->
    "--", the ellipsis character -> "...", no-break spaces -> spaces; a
    byte-order mark is dropped. Underscores (the books' _italics_) go.
  - Paragraphs are parted by blank lines; the lines of a paragraph are joined
    with single spaces, so line wrapping never shows.
  - Headings go: a paragraph with no lower-case letter ("CHAPTER IV",
    "THE RED-HEADED LEAGUE"), one that starts "Chapter N" / "Book N" /
    "Volume N" / "Part N" / "Letter N", and a paragraph of at most 10 words
    that does not end as a sentence or a broken-off speech ends (".", "!",
    "?", ":" or "--", then perhaps a closing quote) - chapter titles,
    salutations, signatures.

Words (words): runs of letters and digits, joined into one word through an
inner apostrophe or a single inner hyphen ("don't", "to-morrow"); "--" parts
words. Quotes, dashes and other punctuation are not words.

Sentences (sentences): a paragraph is cut after ".", "!", "?" (or a run of
them, "..." and "?!" included), with any closing quotes or brackets that
follow, when the next word starts with a capital letter or a digit (after
any opening quote or bracket) or the paragraph ends. So dialogue stays
whole where the books keep it whole ('"Oh!" said she.' is one sentence;
'"Oh! Single, my dear."' is two). No cut after the titles Mr. Mrs. Dr. St.
Messrs. Mme. Mlle. Rev. Col. Capt. Gen. Prof. Hon. Lt. Sgt. Jr. Sr. Mt. nor
after a lone capital other than "I" and "A" (an initial: "J. Watson").
A sentence never runs over a paragraph's end.

Sentence starts (Sentence.starts): the first word of a sentence, and the
first word after an opening quote (dialogue begins with a capital wherever
it begins): their capital says nothing about whether they are names.

Names (NameHomes): a name is a word written with a capital where it is not a
sentence start, at least 3 such uses in the whole corpus, and capitalised in
at least 90% of its uses that are not sentence starts; never "I" or its
contractions, nor a single letter. A possessive "'s" is taken off first. A
name's home is the corpus book that holds at least 80% of its capitalised
uses; titles (Mr, Lady), places and days of the week are spread over many
books and so have none.
"""

from __future__ import annotations

import re
from collections import Counter, defaultdict
from dataclasses import dataclass, field
from typing import Iterable

_PLAIN_FORMS = {
    "\u2018": "'", "\u2019": "'", "\u201a": "'", "\u201b": "'", "\u2032": "'",
    "\u201c": '"', "\u201d": '"', "\u201e": '"', "\u201f": '"', "\u2033": '"',
    "\u2014": "--", "\u2013": "--", "\u2015": "--", "\u2012": "--",
    "\u2026": "...", "\u00a0": " ", "\u202f": " ", "\ufeff": "", "_": "",
}
_PLAIN_TABLE = str.maketrans(_PLAIN_FORMS)

WORD = re.compile(r"[A-Za-z0-9]+(?:(?:'|-(?!-))[A-Za-z0-9]+)*")

_TITLES = frozenset(
    "mr mrs dr st messrs mme mlle rev col capt gen prof hon lt sgt jr sr mt".split())
_HEADING_START = re.compile(r"^(chapter|book|volume|part|letter|stave)\s+[0-9ivxlcdm]+\b", re.I)
_ENDS_AS_SENTENCE = re.compile(r"""(?:[.!?:]|--)["')\]]*$""")
# A sentence end: a run of . ! ? with any closing quotes or brackets after it.
_END = re.compile(r"""[.!?]+["')\]]*""")
_NEXT_STARTS_SENTENCE = re.compile(r"""\s+["'(\[]*[A-Z0-9]""")


def plain(text: str) -> str:
    """`text` with typographic marks in their plain forms (see the module's rules)."""
    return text.translate(_PLAIN_TABLE)


def _is_heading(paragraph: str) -> bool:
    if not re.search(r"[a-z]", paragraph) or _HEADING_START.match(paragraph):
        return True
    return len(WORD.findall(paragraph)) <= 10 and not _ENDS_AS_SENTENCE.search(paragraph)


def clean_paragraphs(text: str) -> list[str]:
    """The paragraphs of `text`, each on one line, headings left out."""
    paragraphs = []
    for block in re.split(r"\n[ \t\r]*\n", plain(text).replace("\r\n", "\n")):
        paragraph = " ".join(block.split())
        if paragraph and not _is_heading(paragraph):
            paragraphs.append(paragraph)
    return paragraphs


def words(text: str) -> list[str]:
    """The words of `text` as written (case kept)."""
    return WORD.findall(text)


def _ends_sentence(paragraph: str, end: re.Match) -> bool:
    after = paragraph[end.end():]
    if after.strip() == "":
        return True
    if not _NEXT_STARTS_SENTENCE.match(after):
        return False
    if end.group().startswith(".") and not end.group().startswith(".."):
        before = re.search(r"([A-Za-z]+)$", paragraph[:end.start()])
        if before:
            word = before.group(1)
            if word.lower() in _TITLES:
                return False
            if len(word) == 1 and word.isupper() and word not in ("I", "A"):
                return False
    return True


@dataclass
class Sentence:
    text: str
    words: list[str]
    # Indexes into `words` of the words whose capital says nothing.
    starts: set[int] = field(default_factory=set)


def _after_opening_quote(text: str, at: int) -> bool:
    quotes = at
    while quotes > 0 and text[quotes - 1] in "\"'":
        quotes -= 1
    return quotes < at and (quotes == 0 or text[quotes - 1] in " ([")


def _starts(text: str) -> set[int]:
    starts = {0}
    for index, match in enumerate(WORD.finditer(text)):
        if _after_opening_quote(text, match.start()):
            starts.add(index)
    return starts


def sentences(paragraph: str) -> list[Sentence]:
    """The sentences of one clean paragraph, in order; none without words."""
    found = []
    begin = 0
    for end in _END.finditer(paragraph):
        if _ends_sentence(paragraph, end):
            found.append(paragraph[begin:end.end()].strip())
            begin = end.end()
    found.append(paragraph[begin:].strip())
    result = []
    for text in found:
        text_words = words(text)
        if text_words:
            result.append(Sentence(text, text_words, _starts(text)))
    return result


def text_sentences(text: str) -> list[Sentence]:
    """Every sentence of a whole text, paragraph by paragraph."""
    return [s for p in clean_paragraphs(text) for s in sentences(p)]


def name_key(word: str) -> str | None:
    """The name `word` would stand for when written with a capital, or None
    when it can never be a name ("I", "I'm", a single letter)."""
    if word.endswith("'s"):
        word = word[:-2]
    if len(word) < 2 or word.lower() == "i" or word.lower().startswith("i'"):
        return None
    return word[0].upper() + word[1:].lower()


@dataclass
class Token:
    word: str
    sentence_start: bool


def tokens(text: str) -> list[Token]:
    """The words of a whole text, each marked whether its capital is forced."""
    return [Token(w, i in s.starts) for s in text_sentences(text) for i, w in enumerate(s.words)]


def name_in(token: Token, homes: "NameHomes") -> str | None:
    """The name `token` is, when it is one (capitalised, not a sentence start)."""
    if token.sentence_start or not token.word[0].isupper():
        return None
    key = name_key(token.word)
    return key if key in homes.names else None


class NameHomes:
    """Which words are names, and which book each name belongs to."""

    MIN_USES = 3
    MIN_CAPITALISED = 0.9
    HOME_SHARE = 0.8

    def __init__(self, books: dict[str, Iterable[Token]]):
        capitalised: dict[str, Counter] = defaultdict(Counter)
        lower: Counter = Counter()
        for book, book_tokens in books.items():
            for token in book_tokens:
                if token.sentence_start:
                    continue
                key = name_key(token.word)
                if key is None:
                    continue
                if token.word[0].isupper():
                    capitalised[key][book] += 1
                else:
                    lower[key] += 1
        self.names: set[str] = set()
        self.home: dict[str, str] = {}
        for key, by_book in capitalised.items():
            uses = sum(by_book.values())
            if uses < self.MIN_USES or uses < self.MIN_CAPITALISED * (uses + lower[key]):
                continue
            self.names.add(key)
            book, most = by_book.most_common(1)[0]
            if most >= self.HOME_SHARE * uses:
                self.home[key] = book

    def homes_of(self, passage: Iterable[Token]) -> set[str]:
        """The home books of the names in `passage` that have one."""
        found = set()
        for token in passage:
            key = name_in(token, self)
            if key in self.home:
                found.add(self.home[key])
        return found
