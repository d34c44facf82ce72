#!/usr/bin/env python3
"""Writes namecharacters.inc: the characters beyond ASCII a name on a begin
line may hold, as sorted ranges, from the Unicode Character Database.

    make_name_characters.py [--data DIR] [--check] [OUTPUT]

DIR is where the database's files stand (Debian's unicode-data package puts
them in /usr/share/unicode). OUTPUT defaults to namecharacters.inc beside
this script. With --check nothing is written: the exit status is 0 when
OUTPUT is what the data gives, 1 when it is not, and 77 when the data is
missing or of another Unicode version than OUTPUT was made from (nothing to
compare then).

A character is kept when it is a letter, a combining mark or a decimal digit
that may continue an identifier (XID_Continue), keeps its form under NFKC
(no compatibility variants: fullwidth, superscript, ligature, ...), is not
default-ignorable or deprecated, is not an overlay mark (combining class 1,
drawn across its letter) and belongs to one of the scripts recommended for
identifiers (UAX #31, table 5), or to Common or Inherited where the script
extensions name one of them or, without extensions, in the blocks of the
general accents and modifier letters (not the musical, phonetic and historic
ones).
The few marks UAX #31 allows inside identifiers are kept too (see MEDIAL).
That is the identifier profile of UTS #39 as far as the database itself
tells it; its own lists (IdentifierStatus.txt, confusables.txt) are not part
of the database. Characters named as colons, solidi or full stops are left
out too, for the look-alikes of ":", "/" and "." among letters and marks.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import unicode_tables  # noqa: E402

# UAX #31, table 5: the scripts in modern customary use. Common and Inherited
# characters are kept when their script extensions name one of these.
RECOMMENDED = [
    "Latn", "Grek", "Cyrl", "Armn", "Hebr", "Arab", "Thaa", "Deva", "Beng", "Guru",
    "Gujr", "Orya", "Taml", "Telu", "Knda", "Mlym", "Sinh", "Thai", "Laoo", "Tibt",
    "Mymr", "Geor", "Ethi", "Khmr", "Hani", "Hira", "Kana", "Bopo", "Hang",
]
# UTS #39's writing systems that mix scripts: Japanese, Korean, Chinese with
# Bopomofo. A character of one of their scripts also counts as the system's.
SYSTEMS = {"Jpan": ["Hani", "Hira", "Kana"], "Kore": ["Hani", "Hang"], "Hanb": ["Hani", "Bopo"]}
SCRIPT_BITS = RECOMMENDED + list(SYSTEMS)
# The marks UAX #31 (table 3a) allows inside identifiers, less those that look
# like a dot or a colon: Armenian hyphen, Hebrew gershayim, Tibetan tsheg,
# hyphen, right single quotation mark (an apostrophe), Japanese double hyphen.
MEDIAL = {0x058A, 0x05F4, 0x0F0B, 0x2010, 0x2019, 0x30A0}
# Where Common and Inherited letters and marks used by any script are kept.
SHARED_BLOCKS = {"Combining Diacritical Marks", "Spacing Modifier Letters"}

LETTER, MARK, NONSPACING, DIGIT, MAY_COMPOSE = 1, 2, 4, 8, 16
KINDS = {"Lu": LETTER, "Ll": LETTER, "Lt": LETTER, "Lm": LETTER, "Lo": LETTER,
         "Mn": MARK | NONSPACING, "Mc": MARK, "Nd": DIGIT}
LOOK_ALIKE_NAME = re.compile(r"\b(COLON|SOLIDUS|SLASH|FULL STOP)\b")


def lines(data, name):
    with open(os.path.join(data, name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def points(field):
    first, _, last = field.partition("..")
    return range(int(first, 16), int(last or first, 16) + 1)


def unicode_data(data):
    """Code point -> (name, category, combining class, decomposition, digit)."""
    table = {}
    first = None
    for fields in lines(data, "UnicodeData.txt"):
        point, name = int(fields[0], 16), fields[1]
        entry = (name, fields[2], int(fields[3]), fields[5], fields[6])
        if name.endswith(", First>"):
            first = point
            continue
        if name.endswith(", Last>"):
            for p in range(first, point + 1):
                table[p] = entry
            continue
        table[point] = entry
    return table


def with_property(data, name, wanted, value=None):
    found = set()
    for fields in lines(data, name):
        if fields[1] == wanted and (value is None or fields[2] == value):
            found.update(points(fields[0]))
    return found


def scripts(data):
    """Code point -> set of short script names (its extensions where listed)."""
    short = {}
    for fields in lines(data, "PropertyValueAliases.txt"):
        if fields[0] == "sc":
            short[fields[2]] = fields[1]
    script = {}
    for fields in lines(data, "Scripts.txt"):
        for p in points(fields[0]):
            script[p] = {short[fields[1]]}
    for fields in lines(data, "ScriptExtensions.txt"):
        for p in points(fields[0]):
            script[p] = set(fields[1].split())
    return script


def blocks(data):
    return [(points(fields[0]), fields[1]) for fields in lines(data, "Blocks.txt")]


def build(data):
    chars = unicode_data(data)
    shared = set()
    for block, name in blocks(data):
        if name in SHARED_BLOCKS:
            shared.update(block)
    xid = with_property(data, "DerivedCoreProperties.txt", "XID_Continue")
    ignorable = with_property(data, "DerivedCoreProperties.txt", "Default_Ignorable_Code_Point")
    deprecated = with_property(data, "PropList.txt", "Deprecated")
    not_nfkc = with_property(data, "DerivedNormalizationProps.txt", "NFKC_QC", "N")
    nfc_maybe = with_property(data, "DerivedNormalizationProps.txt", "NFC_QC", "M")
    excluded = with_property(data, "DerivedNormalizationProps.txt", "Full_Composition_Exclusion")
    script_of = scripts(data)

    kept = {}  # code point -> (kind, script set index, combining class)
    sets = []
    zeros = set()
    for p in sorted(chars):
        name, category, ccc, _, digit = chars[p]
        medial = p in MEDIAL
        if not medial and (p < 0x80 or category not in KINDS or p not in xid or p in ignorable):
            continue
        if p in deprecated or p in not_nfkc or ccc == 1 or LOOK_ALIKE_NAME.search(name):
            continue
        used = {s for s in script_of.get(p, {"Zzzz"})}
        if used & {"Zyyy", "Zinh"}:
            if p not in shared and not medial:
                continue
            own = set(SCRIPT_BITS)  # mixes with anything
        else:
            own = used & set(RECOMMENDED)
            if not own:
                continue
            own |= {system for system, members in SYSTEMS.items() if own & set(members)}
        bits = sum(1 << SCRIPT_BITS.index(s) for s in own)
        if bits not in sets:
            sets.append(bits)
        kind = KINDS.get(category, 0) | (MAY_COMPOSE if p in nfc_maybe else 0)
        kept[p] = (kind, sets.index(bits), ccc)
        if category == "Nd":
            zeros.add(p - int(digit))

    ranges = []
    for p in sorted(kept):
        if ranges and ranges[-1][1] == p - 1 and ranges[-1][2] == kept[p]:
            ranges[-1][1] = p
        else:
            ranges.append([p, p, kept[p]])

    # Canonical pairs that compose under NFC, for the marks that may compose.
    pairs = []
    for p, (_, _, _, decomposition, _) in chars.items():
        parts = decomposition.split()
        if len(parts) == 2 and not parts[0].startswith("<") and p not in excluded:
            first, second = int(parts[0], 16), int(parts[1], 16)
            if second in kept:
                pairs.append((first, second))
    # What shows nothing: default-ignorable code points and the blank
    # braille pattern, which draws as a space.
    invisible = []
    for p in sorted(ignorable | {0x2800}):
        if invisible and invisible[-1][1] == p - 1:
            invisible[-1][1] = p
        else:
            invisible.append([p, p])
    return ranges, sets, sorted(pairs), sorted(zeros), invisible


def render(data):
    ranges, sets, pairs, zeros, invisible = build(data)
    out = []
    out.append("// Generated by make_name_characters.py from the Unicode Character Database")
    out.append(f"// {unicode_tables.version(data)}. Do not edit: run the script again (see its help).")
    out.append("")
    out.append(f'constexpr char kUnicodeVersion[] = "{unicode_tables.version(data)}";')
    out.append("")
    out.append("// Bits of the script sets: the recommended scripts, then the writing systems")
    out.append("// that mix some of them.")
    for i, s in enumerate(SCRIPT_BITS):
        out.append(f"constexpr std::uint64_t kScript{s} = std::uint64_t{{1}} << {i};")
    out.append("")
    out.append("constexpr std::uint64_t kScriptSets[] = {")
    for bits in sets:
        out.append(f"    0x{bits:x},")
    out.append("};")
    out.append("")
    out.append("// first, last, kind (kLetter, kMark, kNonspacing, kDigit, kMayCompose), script set,")
    out.append("// canonical combining class.")
    out.append("constexpr NameCharacters kNameCharacters[] = {")
    for first, last, (kind, script, ccc) in ranges:
        out.append(f"    {{0x{first:04x}, 0x{last:04x}, {kind}, {script}, {ccc}}},")
    out.append("};")
    out.append("")
    out.append("// Pairs a canonical composition joins into one character.")
    out.append("constexpr ComposingPair kComposingPairs[] = {")
    for first, second in pairs:
        out.append(f"    {{0x{first:04x}, 0x{second:04x}}},")
    out.append("};")
    out.append("")
    out.append("// Characters that show nothing (for the message only: none is kept above).")
    out.append("constexpr CodeRange kInvisible[] = {")
    for first, last in invisible:
        out.append(f"    {{0x{first:04x}, 0x{last:04x}}},")
    out.append("};")
    out.append("")
    out.append("// The zero of each run of ten decimal digits.")
    out.append("constexpr char32_t kDigitZeros[] = {")
    for z in zeros:
        out.append(f"    0x{z:04x},")
    out.append("};")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    sys.exit(unicode_tables.main(__doc__, os.path.join(here, "namecharacters.inc"), render))
