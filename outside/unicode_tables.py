"""What the generators of our tables from the Unicode Character Database
share: the database's version, and the command line that writes a table or
checks that the committed one is current (outside/uu/make_name_characters.py,
outside/texto/lm/tokenizer/make_character_classes.py).

With --check nothing is written: the exit status is 0 when OUTPUT is what
the data gives, 1 when it is not, and 77 when the data is missing or of
another Unicode version than OUTPUT was made from (nothing to compare then).
"""

import argparse
import os
import re
import sys


def version(data):
    with open(os.path.join(data, "DerivedCoreProperties.txt"), encoding="utf-8") as f:
        match = re.match(r"# DerivedCoreProperties-(\d+\.\d+\.\d+)\.txt", f.readline())
    return match.group(1) if match else None


def main(doc, default_output, render):
    """Runs a generator whose table `render(data)` makes."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--data", default="/usr/share/unicode")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("output", nargs="?", default=default_output)
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.data, "DerivedCoreProperties.txt")):
        print(f"no Unicode Character Database in {args.data}", file=sys.stderr)
        return 77 if args.check else 1
    if args.check:
        with open(args.output, encoding="utf-8") as f:
            current = f.read()
        if f'kUnicodeVersion[] = "{version(args.data)}"' not in current:
            print(f"{args.output} was made from another Unicode version than {args.data}",
                  file=sys.stderr)
            return 77
        if render(args.data) != current:
            print(f"{args.output} is not what {args.data} gives: run {sys.argv[0]}",
                  file=sys.stderr)
            return 1
        return 0
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(render(args.data))
    return 0
