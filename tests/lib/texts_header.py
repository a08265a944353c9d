"""Writes texts.h, the program's texts for the unit tests, from texts.py:
each text as a C++ string constant, each form as a function of its figures.
CMake runs it at build time (tests/CMakeLists.txt).

Usage: texts_header.py <path of the header to write>
"""
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import texts  # noqa: E402

# The figures that come from a macro of the build, not from the caller.
MACROS = {"version": "VANTREEL_VERSION"}

ROW = 80  # bytes of a long text per line of the header

# The header's constants: (C++ declaration, a text, a list of texts, or a
# form whose figures are all macros).
CONSTANTS = [
    ("const std::vector<std::string> banner", texts.BANNER),
    ("const std::string prompt", texts.PROMPT),
    ("const std::string invalid", texts.INVALID),
    ("const std::string out_of_range", texts.OUT_OF_RANGE),
    ("const std::string closing", texts.CLOSING),
    ("const std::string explain_title", texts.EXPLAIN_TITLE),
    ("const std::string explain_paragraphs[%d]" % len(texts.EXPLAIN_PARAGRAPHS), texts.EXPLAIN_PARAGRAPHS),
]
# The header's functions: (name, form).
FORMS = [
    ("pair_report", texts.PAIR_REPORT),
    ("array_report", texts.ARRAY_REPORT),
]

ESCAPES = {ord("\n"): "\\n", ord("\t"): "\\t", ord("\b"): "\\b", ord('"'): '\\"', ord("\\"): "\\\\"}


def pieces(text):
    """The bytes as C++ string literals, one a row of ROW bytes; a
    hexadecimal escape ends its literal, so that no character behind it is
    read as one more digit."""
    out, chars = [], ""
    for i, byte in enumerate(text):
        if byte in ESCAPES:
            chars += ESCAPES[byte]
        elif 32 <= byte < 127:
            chars += chr(byte)
        else:
            chars += "\\x%02X" % byte
            out.append(chars)
            chars = ""
        if (i + 1) % ROW == 0 and chars:
            out.append(chars)
            chars = ""
    if chars or not out:
        out.append(chars)
    return ['"%s"' % chars for chars in out]


def literal(part):
    """A text, or a figure that is a macro."""
    return MACROS[part] if isinstance(part, str) else " ".join(pieces(part))


def constant(declaration, value):
    if isinstance(value, bytes) or any(isinstance(part, str) for part in value):
        form = [value] if isinstance(value, bytes) else value
        return "inline %s = %s;" % (declaration, " ".join(literal(part) for part in form))
    body = "".join("    %s,\n" % "\n    ".join(pieces(text)) for text in value)
    return "inline %s = {\n%s};" % (declaration, body)


def function(name, form):
    """The form as a function that takes its figures in the order they
    stand and gives the whole text."""
    figures = list(dict.fromkeys(part for part in form if isinstance(part, str)))
    parameters = ", ".join("const std::string &%s" % f for f in figures)
    parts = ["std::string(%s)" % literal(form[0])] + [part if isinstance(part, str) else literal(part)
                                                      for part in form[1:]]
    return "inline std::string %s(%s)\n{\n    return %s;\n}" % (name, parameters, "\n           + ".join(parts))


def header():
    parts = ["// The program's texts for the unit tests, written by tests/lib/texts_header.py",
             "// from tests/lib/texts.py, which owns them: change them there.",
             "#pragma once", "", "#include <string>", "#include <vector>", "", '#include "vantreel_version.h"', "",
             "namespace texts {", ""]
    parts += [constant(declaration, value) + "\n" for declaration, value in CONSTANTS]
    parts += [function(name, form) + "\n" for name, form in FORMS]
    parts += ["} // namespace texts", ""]
    return "\n".join(parts)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[1])), exist_ok=True)
    with open(sys.argv[1], "w") as f:
        f.write(header())


if __name__ == "__main__":
    main()
