"""A grouped logistic-regression detector (scikit-learn).

Windows of 45 consecutive words (cut from each source's clean paragraphs,
joined by line breaks; a window keeps its punctuation) are turned into
tf-idf features: word 1- and 2-grams (prose_text's words, lower-cased) and
character 3- to 5-grams of the lower-cased window text, each with
sublinear term frequencies, kept when seen in at least 2 training windows,
each block scaled to unit length. Logistic regression (C = 10, liblinear,
classes weighted to count alike in every fold) learns real against other.

Sources are whole groups: a novel, a disguised file or a control excerpt is
wholly in training or wholly in test, so the detector cannot win by knowing
a book's names and topics. The real side is several novels: the held-out
ones and the training books the control does not use, as many windows from
each (drawn at random) as together match the other side's windows. The
groups of each side are shuffled and dealt in turn into 5 folds, so every
fold holds out real novels and other sources alike. The features are fitted
on each fold's training windows only; each window is scored once, by the
fold that held it out.

The figure is the balanced accuracy against the held-out novels: the mean
of the share of their windows called real and the share of the other side's
windows called other (50% is a coin).
"""

from __future__ import annotations

import random
from dataclasses import dataclass

import numpy as np
import scipy.sparse
from sklearn.feature_extraction.text import TfidfVectorizer
from sklearn.linear_model import LogisticRegression

import prose_text

WINDOW_WORDS = 45
FOLDS = 5
C = 10.0


def windows(paragraphs: list[str]) -> list[str]:
    """The source's text cut into whole windows of WINDOW_WORDS words."""
    text = "\n".join(paragraphs)
    spans = [m.span() for m in prose_text.WORD.finditer(text)]
    return [text[spans[first][0]:spans[first + WINDOW_WORDS - 1][1]]
            for first in range(0, len(spans) - WINDOW_WORDS + 1, WINDOW_WORDS)]


def _lower_words(text: str) -> list[str]:
    return [w.lower() for w in prose_text.words(text)]


def _features():
    word = TfidfVectorizer(tokenizer=_lower_words, token_pattern=None, lowercase=False,
                           ngram_range=(1, 2), min_df=2, sublinear_tf=True)
    char = TfidfVectorizer(analyzer="char", lowercase=True, ngram_range=(3, 5), min_df=2, sublinear_tf=True)
    return word, char


@dataclass
class Result:
    accuracy: float       # balanced, against the held-out novels
    fold_accuracies: list[float]  # plain accuracy of each fold's windows
    held_out_right: float  # share of the held-out novels' windows called real
    real_right: float     # the same over every real novel
    other_right: float    # share of the other side's windows called other
    real_windows: int
    other_windows: int


def _deal(groups: list[str], rng: random.Random) -> dict[str, int]:
    groups = sorted(groups)
    rng.shuffle(groups)
    return {group: index % FOLDS for index, group in enumerate(groups)}


def grouped_accuracy(real: dict[str, list[str]], other: dict[str, list[str]], held_out: set[str],
                     rng: random.Random) -> Result:
    """Scores the detector on `real` and `other` windows by source; `held_out`
    names the real sources the figure is taken against."""
    other_count = sum(len(ws) for ws in other.values())
    per_book = -(-other_count // len(real))
    items = [(w, g, 0) for g in sorted(real) for w in rng.sample(real[g], min(per_book, len(real[g])))]
    items += [(w, g, 1) for g in sorted(other) for w in other[g]]
    fold_of = {("real", g): f for g, f in _deal(list(real), rng).items()}
    fold_of.update({("other", g): (f + 2) % FOLDS for g, f in _deal(list(other), rng).items()})
    texts = [w for w, _, _ in items]
    labels = np.array([label for _, _, label in items])
    folds = np.array([fold_of[("other" if label else "real", g)] for _, g, label in items])
    scored = np.array([label == 1 or g in held_out for _, g, label in items])

    predicted = np.empty(len(texts), dtype=int)
    fold_accuracies = []
    for fold in range(FOLDS):
        train, test = np.flatnonzero(folds != fold), np.flatnonzero(folds == fold)
        word, char = _features()
        train_texts = [texts[i] for i in train]
        test_texts = [texts[i] for i in test]
        x_train = scipy.sparse.hstack([word.fit_transform(train_texts), char.fit_transform(train_texts)]).tocsr()
        x_test = scipy.sparse.hstack([word.transform(test_texts), char.transform(test_texts)]).tocsr()
        model = LogisticRegression(C=C, solver="liblinear", class_weight="balanced", max_iter=1000)
        model.fit(x_train, labels[train])
        predicted[test] = model.predict(x_test)
        fold_accuracies.append(float(np.mean(predicted[test] == labels[test])))
    right = predicted == labels
    held_out_right = float(np.mean(right[scored & (labels == 0)]))
    other_right = float(np.mean(right[labels == 1]))
    return Result((held_out_right + other_right) / 2, fold_accuracies, held_out_right,
                  float(np.mean(right[labels == 0])), other_right,
                  int(np.sum(labels == 0)), int(np.sum(labels == 1)))
