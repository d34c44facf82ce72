"""The prose report reads books and disguise alike: its splitter, its sentence
starts and its names do what bench/detectors/prose_text.py says; and two of
its yardsticks compare what they claim to."""

import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench" / "detectors"))

import prose_measures  # noqa: E402
import prose_parse  # noqa: E402
import prose_text  # noqa: E402


def split(paragraph):
    return [s.text for s in prose_text.sentences(paragraph)]


class Sentences(unittest.TestCase):
    def test_cuts_where_a_sentence_ends_and_nowhere_else(self):
        cases = [
            ("Mr. Bennet replied. Mrs. Long had come.", ["Mr. Bennet replied.", "Mrs. Long had come."]),
            ('"Oh!" said she. "Is he married?" cried his wife.', ['"Oh!" said she.', '"Is he married?" cried his wife.']),
            ('"Oh! Single, my dear." He laughed.', ['"Oh!', 'Single, my dear."', "He laughed."]),
            ("I saw J. Watson there. Then I left.", ["I saw J. Watson there.", "Then I left."]),
            ("Well... I never did. It was 1880. Quite so", ["Well...", "I never did.", "It was 1880.", "Quite so"]),
            ("He said so; and then--no, not he. So it went.", ["He said so; and then--no, not he.", "So it went."]),
            ("Is it? yes, it is.", ["Is it? yes, it is."]),
        ]
        for paragraph, sentences in cases:
            with self.subTest(paragraph):
                self.assertEqual(split(paragraph), sentences)

    def test_reads_typography_and_paragraphs_as_the_books_write_them(self):
        text = ("CHAPTER IV\n\nChapter 5\n\n\u201cYou\u2019re _not_ going\u2014are you?\u201d\n"
                "she asked.\n\nThe End\n")
        self.assertEqual(prose_text.clean_paragraphs(text), ['"You\'re not going--are you?" she asked.'])
        self.assertEqual(prose_text.words("to-morrow--don't go"), ["to-morrow", "don't", "go"])

    def test_a_capital_after_an_opening_quote_is_a_sentence_start(self):
        [sentence] = prose_text.sentences('"My dear Mr. Bennet," said his lady, "Netherfield is let."')
        starts = {sentence.words[i] for i in sentence.starts}
        self.assertEqual(starts, {"My", "Netherfield"})


class Names(unittest.TestCase):
    def homes(self):
        books = {
            "emma": "Then Harriet came in. I saw Harriet and Knightley. Then Knightley left. Harriet wept. "
                    "She saw Harriet and London. They said Harriet was well.",
            "dracula": "We went to London with Harriet. Then Mina wrote. I saw Mina and Mina's Jonathan. "
                       "Jonathan slept. I saw Jonathan there. And so London it was.",
            "both": "Then London. We walked to London today. Then the Sea was calm. The Sea, the Sea! "
                    "It was a sea, a sea, a sea.",
        }
        return prose_text.NameHomes({name: prose_text.tokens(text) for name, text in books.items()})

    def test_a_name_belongs_to_the_book_that_holds_most_of_its_uses(self):
        homes = self.homes()
        self.assertEqual(homes.home.get("Harriet"), "emma")  # 4 of its 5 uses that are not sentence starts
        self.assertEqual(homes.home.get("Mina"), "dracula")  # the possessive too
        self.assertIn("London", homes.names)
        self.assertNotIn("London", homes.home)  # spread over three books
        self.assertNotIn("Sea", homes.names)  # written small as often as not
        self.assertNotIn("Knightley", homes.names)  # only 2 uses that are not sentence starts
        self.assertNotIn("Then", homes.names)  # only ever a sentence start

    def test_the_cast_counts_the_home_books_of_each_passage(self):
        homes = self.homes()
        passage = prose_text.tokens("Mina said that Harriet and Mina and Jonathan came. " * 60)
        counted = prose_measures.cast([passage], homes)
        self.assertEqual((counted.passages, counted.with_names, counted.mean_novels), (1, 1, 2.0))


class Yardsticks(unittest.TestCase):
    def test_the_parse_ratio_compares_at_the_same_lengths(self):
        novels = prose_parse.ParseResult(200, 100, 0, [(30, 40), (25, 40), (20, 40), (15, 40), (10, 40)])
        # Only short sentences, parsed as often as the novels' short ones: no better, no worse.
        short = prose_parse.ParseResult(80, 55, 0, [(30, 40), (25, 40), (0, 0), (0, 0), (0, 0)])
        self.assertAlmostEqual(short.ratio_to(novels), 1.0)
        self.assertAlmostEqual(novels.ratio_to(novels), 1.0)

    def test_kolmogorov_smirnov_distance(self):
        self.assertEqual(prose_measures.ks_distance([5, 10, 20], [20, 10, 5]), 0)
        self.assertEqual(prose_measures.ks_distance([1, 2], [3, 4]), 1)
        self.assertAlmostEqual(prose_measures.ks_distance([1, 2, 3, 4], [3, 4, 5, 6]), 0.5)


if __name__ == "__main__":
    unittest.main()
