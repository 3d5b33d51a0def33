#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_strtoint from the readable list in corpus/strtoint.txt.

Usage: make_corpus.py LIST OUTDIR

Each text of the list is written twice: as UTF-8 (an escaped surrogate encoded as itself, the way
the target's UTF-8 reading keeps it), which its byte-per-unit reading also sees as the text when
it is ASCII, and as UTF-16LE, which its byte-pair reading sees as the text.

The list's syntax, one text a line:
  {a|b|c}    one text per alternative; several groups on a line give every combination
  \\uXXXX    one UTF-16 code unit (lone surrogates too); \\t a tab; \\\\ \\{ \\| \\} themselves
  ""         alone on a line: the empty text
  # ...      at the start of a line: a comment; blank lines are skipped
"""

import itertools
import pathlib
import sys


def parse(line):
    """The line as a list of parts, each a list of alternatives (one for plain text)."""
    parts, current, alternatives, in_group = [], [], None, False
    i = 0
    while i < len(line):
        c = line[i]
        if c == "\\":
            e = line[i + 1]
            if e == "u":
                current.append(chr(int(line[i + 2 : i + 6], 16)))
                i += 6
                continue
            current.append("\t" if e == "t" else e)
            i += 2
            continue
        if c == "{" and not in_group:
            parts.append(["".join(current)])
            current, alternatives, in_group = [], [], True
        elif c == "|" and in_group:
            alternatives.append("".join(current))
            current = []
        elif c == "}" and in_group:
            alternatives.append("".join(current))
            parts.append(alternatives)
            current, in_group = [], False
        else:
            current.append(c)
        i += 1
    if in_group:
        raise ValueError(f"unclosed group in {line!r}")
    parts.append(["".join(current)])
    return parts


def texts(path):
    seen = set()
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        try:
            if line == '""':
                expanded = [""]
            else:
                expanded = ["".join(p) for p in itertools.product(*parse(line))]
        except (ValueError, IndexError) as error:
            sys.exit(f"{path}:{number}: {error}")
        for text in expanded:
            if text not in seen:
                seen.add(text)
                yield text


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    count = 0
    for index, text in enumerate(texts(pathlib.Path(sys.argv[1]))):
        (out / f"{index:04d}-utf8").write_bytes(text.encode("utf-8", "surrogatepass"))
        (out / f"{index:04d}-utf16le").write_bytes(text.encode("utf-16-le", "surrogatepass"))
        count += 1
    print(f"{count} seed texts, {2 * count} files in {out}")


if __name__ == "__main__":
    main()
