#!/usr/bin/env python3
"""The preview page is well-formed whatever the prompts hold.

Writes text forms whose prompts are full of "<", "&", quotes, control bytes,
line ends, blanks, CP437 bytes of the upper half, ANSI colour sequences and
runs long enough to wrap (all written as $XX, so that any byte can stand
anywhere), under a file name that needs escaping too, runs `leximill /P` on
each, and parses each page twice: with the standard library's strict XML
parser, which refuses any markup that is not well-formed, and with its HTML
parser, as a browser reads the page. From both trees the test reads every
prompt back (the text of its screen cell with the sequences its marks
hold, its keys and its colour classes) and compares it with what the
record holds, byte for byte; the colours after each ANSI sequence with the
colours an ANSI terminal would show; and the rows with the 80 columns of a
caller's screen: a row breaks where it is full, and only there. It also
checks that the page is self-contained: no script, no element that loads
anything, no link that leaves the page.

Usage: preview_html_test.py LEXIMILL
"""

import os
import random
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from html.parser import HTMLParser

PAGES = 25
PROMPTS = 40           # prompts 1 and 2 take one key each, 3 to 40 none
KEYED_PROMPTS = (1, 2)
VOID = {"br", "meta"}
HEX = "0123456789ABCDEF"

# Bytes a prompt is drawn from: markup and quotes, every control byte, line
# ends and blanks more often, and a few of the upper half.
POOL = (list(b"<>&\"'") * 6 + list(range(0x00, 0x20)) + [0x7F] + list(b"\r\n") * 8 +
        [0x20] * 10 + list(b"Aa$;:") + [0x80, 0x9A, 0xB0, 0xC9, 0xCD, 0xDB, 0xFF])
KEY_POOL = [byte for byte in POOL if byte not in (0x20, 0xB0)]  # a blank ends the keys, 0xB0 is filler
# What a text is made of: single bytes, ANSI colour sequences (and two that
# are none: a clear screen and one cut short), and runs that fill a row.
TOKENS = ([bytes([byte]) for byte in POOL] + [b"\x1b[1;33m", b"\x1b[0m", b"\x1b[5;44m", b"\x1b[m", b"\x1b[22;25;37;40m",
          b"\x1b[2J", b"\x1b[31", b"\x0c"] * 3 + [b"x" * 30, b"y" * 45] * 2)
COLUMNS = 80
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def escaped(data):
    return "".join("$%02X" % byte for byte in data).encode("ascii")


def colour_classes(colour):
    classes = "f%s b%s" % (HEX[colour & 0x0F], HEX[(colour >> 4) & 0x07])
    return classes + " k" if colour & 0x80 else classes


def apply_sgr(colour, parameters):
    """The colour byte after an ANSI terminal's ESC [ parameters m."""
    for parameter in parameters.split(b";"):
        value = int(parameter) if parameter else 0
        if value == 0:
            colour = 0x07
        elif value == 1:
            colour |= 0x08
        elif value == 22:
            colour &= ~0x08
        elif value in (5, 6):
            colour |= 0x80
        elif value == 25:
            colour &= ~0x80
        elif 30 <= value <= 37:
            colour = (colour & 0xF8) | ANSI_TO_PC[value - 30]
        elif value == 39:
            colour = (colour & 0xF8) | 0x07
        elif 40 <= value <= 47:
            colour = (colour & 0x8F) | ANSI_TO_PC[value - 40] << 4
        elif value == 49:
            colour &= 0x8F
    return colour


def expected_colours(colour, text):
    """The colour classes of the spans of a screen cell: the prompt's, then
    those after each ANSI colour sequence of the text."""
    classes = [colour_classes(colour)]
    for sequence in re.findall(rb"\x1b\[([0-9;]*)m", text.rstrip(b" ")):
        colour = apply_sgr(colour, sequence)
        classes.append(colour_classes(colour))
    return classes


def board_reading(record):
    """Colour, keys and text as the board reads a record."""
    body, keys = record[1:], b""
    if body.endswith(b"\xff"):
        body = body[:-1]
        blank = body.find(b" ")
        if blank >= 0:
            keys, body = body[:blank], body[blank + 1:]
    return record[0], keys, body


def make_text_form(generator):
    lines, expected = [b"LINES=%d" % PROMPTS], {}
    for number in range(1, PROMPTS + 1):
        colour = generator.randrange(256)
        text, length = b"", generator.randrange(0, 200)
        while len(text) < length:
            text += generator.choice(TOKENS)
        if generator.random() < 0.2:
            text += b" " * generator.randrange(1, 4)
        if number in KEYED_PROMPTS:
            keys = bytes([generator.choice(KEY_POOL)])  # exactly the one key the prompt takes
            line = b"%03d %02X 1:%s: %s" % (number, colour, escaped(keys), escaped(text))
            record = bytes([colour]) + keys + b" " + text + b"\xff"
        else:
            if text.endswith(b"\xff"):
                text = text[:-1] + b"x"  # the board would take the prompt for one with keys
            line = b"%03d %02X 0:\xb0\xb0\xb0\xb0\xb0\xb0: %s" % (number, colour, escaped(text))
            record = bytes([colour]) + text
        lines.append(line)
        expected[number] = board_reading(record)
    return b"\r\n".join(lines) + b"\r\n", expected


class TreeBuilder(HTMLParser):
    """Builds an ElementTree from what the HTML parser reports, and notes
    every tag that is closed out of order or never closed."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = ElementTree.Element("document")
        self.stack = [self.root]
        self.flaws = []

    def handle_starttag(self, tag, attrs):
        element = ElementTree.SubElement(self.stack[-1], tag, {name: value or "" for name, value in attrs})
        if tag not in VOID:
            self.stack.append(element)

    def handle_startendtag(self, tag, attrs):
        ElementTree.SubElement(self.stack[-1], tag, {name: value or "" for name, value in attrs})

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if len(self.stack) < 2 or self.stack[-1].tag != tag:
            self.flaws.append("</%s> closes <%s>" % (tag, self.stack[-1].tag))
            return
        self.stack.pop()

    def handle_data(self, data):
        parent = self.stack[-1]
        if len(parent):
            parent[-1].tail = (parent[-1].tail or "") + data
        else:
            parent.text = (parent.text or "") + data


def parse_html(page):
    builder = TreeBuilder()
    builder.feed(page.decode("utf-8"))
    builder.close()
    if len(builder.stack) != 1:
        builder.flaws.append("unclosed: " + ", ".join(element.tag for element in builder.stack[1:]))
    html = builder.root.find("html")
    return html, builder.flaws


class Rows:
    """The columns of the row being read back, which may hold 80."""

    def __init__(self):
        self.column = 0

    def characters(self, text):
        self.column += len(text)
        if self.column > COLUMNS:
            raise ValueError("a row of %d columns" % self.column)

    def wrap(self):
        if self.column != COLUMNS:
            raise ValueError("a row wrapped at column %d" % self.column)
        self.column = 0


def screen_bytes(element, rows=None):
    """The bytes that a span of a screen cell (or a keys span) shows, and
    how many blanks at its end show as faint dots."""
    out = bytearray()
    faint = 0
    rows = rows or Rows()

    def characters(text):
        out.extend((text or "").encode("cp437"))
        rows.characters(text or "")

    characters(element.text)
    for child in element:
        kind = child.get("class", "")
        if child.tag == "br" and kind == "w":
            rows.wrap()
        elif child.tag == "br":
            out.extend({"": b"\r\n", "cr": b"\r", "lf": b"\n"}[kind])
            rows.column = 0
        elif child.tag == "span" and kind == "c":
            mark = child.text or ""
            if len(mark) != 3 or mark[0] != "$":
                raise ValueError("mark %r" % mark)
            out.append(int(mark[1:], 16))
        elif child.tag == "span" and kind == "ff":
            if out[-1:] != b"\x0c" or len(child) or child.text:
                raise ValueError("a clear screen not after its $0C")
            rows.column = 0
        elif child.tag == "span" and kind == "end":
            dots = child.text or ""
            rows.characters(dots)
            for wrap in child:
                if wrap.tag != "br" or wrap.get("class") != "w":
                    raise ValueError("<%s> in the final blanks" % wrap.tag)
                rows.wrap()
                rows.characters(wrap.tail or "")
                dots += wrap.tail or ""
            if set(dots) != {"\u00b7"}:
                raise ValueError("final blanks %r" % dots)
            out.extend(b" " * len(dots))
            faint = len(dots)
        else:
            raise ValueError("unexpected <%s class=%r> in a screen text" % (child.tag, kind))
        characters(child.tail)
        if child.tail:
            faint = 0  # the dots were not at the end
    return bytes(out), faint


def screen_cell(screen):
    """The classes of the colour spans of a screen cell, the bytes it shows
    with the ANSI sequences its marks hold, and its faint final blanks."""
    if screen.text:
        raise ValueError("text outside the spans of a screen cell")
    classes, out, faint, rows = [], bytearray(), 0, Rows()
    for span in screen:
        if span.tag != "span" or (span.tail or "").strip():
            raise ValueError("<%s> in a screen cell" % span.tag)
        if span.get("class") == "e":
            sequence = span.get("title", "")
            if not sequence.startswith("$1B["):
                raise ValueError("sequence mark %r" % sequence)
            out.extend(b"\x1b" + sequence[3:].encode("ascii"))
            continue
        classes.append(span.get("class"))
        if classes[-1] == "none":
            continue
        shown, faint = screen_bytes(span, rows)
        out.extend(shown)
    return classes, bytes(out), faint


def read_prompts(html):
    """Prompt number -> (colour classes, keys, text, faint final blanks)
    from the page's rows."""
    prompts = {}
    for row in html.iter("tr"):
        anchor = row.get("id", "")
        if not anchor.startswith("p"):
            continue
        cells = {cell.get("class"): cell for cell in row.findall("td")}
        keys = cells["keys"].find("span")
        classes, text, faint = screen_cell(cells["scr"])
        prompts[int(anchor[1:])] = (classes, b"" if keys is None else screen_bytes(keys)[0], text, faint)
    return prompts


def self_contained_flaws(html):
    flaws = []
    for element in html.iter():
        if element.tag in ("script", "link", "img", "iframe", "object", "embed", "frame"):
            flaws.append("<%s>" % element.tag)
        if "src" in element.attrib or any(name.startswith("on") for name in element.attrib):
            flaws.append("<%s %s>" % (element.tag, " ".join(element.attrib)))
        if element.tag == "a" and not element.get("href", "#").startswith("#"):
            flaws.append("link to %s" % element.get("href"))
        if element.tag == "style" and ("url(" in element.text or "@import" in element.text):
            flaws.append("style sheet loads something")
    return flaws


def check_page(page, name, expected, label):
    failures = []
    try:
        xml_html = ElementTree.fromstring(page)
    except ElementTree.ParseError as error:
        return ["%s: not well-formed: %s" % (label, error)]
    html_html, flaws = parse_html(page)
    failures += ["%s: HTML parser: %s" % (label, flaw) for flaw in flaws]
    if html_html is None:
        return failures + ["%s: HTML parser found no <html>" % label]
    for parser, html in (("XML", xml_html), ("HTML", html_html)):
        failures += ["%s: %s parser: %s" % (label, parser, flaw) for flaw in self_contained_flaws(html)]
        heading = "%s: %d language-prompts" % (name, len(expected))
        if html.find("body/h1").text != heading or html.find("head/title").text != heading:
            failures.append("%s: %s parser: heading %r" % (label, parser, html.find("body/h1").text))
        try:
            prompts = read_prompts(html)
        except (ValueError, KeyError, AttributeError, UnicodeEncodeError) as error:
            failures.append("%s: %s parser: %s" % (label, parser, error))
            continue
        if sorted(prompts) != sorted(expected):
            failures.append("%s: %s parser: rows %s" % (label, parser, sorted(prompts)))
            continue
        for number, (colour, keys, text) in expected.items():
            want = (["none"] if not text else expected_colours(colour, text), keys, text,
                    len(text) - len(text.rstrip(b" ")))
            if prompts[number] != want:
                failures.append("%s: %s parser: prompt %d shows %r, expected %r" %
                                (label, parser, number, prompts[number], want))
    return failures


def main():
    leximill = os.path.abspath(sys.argv[1])
    generator = random.Random(13)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        rounds = [("q<&\"'>", "Q<&\"'>.DAT")] + [("x", "X.DAT")] * PAGES
        for index, (base, name) in enumerate(rounds):
            text_form, expected = make_text_form(generator)
            if index == 1:
                text_form, expected = b"LINES=0\r\n", {}
            page_name = os.path.join(work, name[:-4] + ".HTM")
            with open(os.path.join(work, name), "wb") as out:
                out.write(text_form)
            result = subprocess.run([leximill, "/P", base], cwd=work, capture_output=True, timeout=60)
            label = "page %d" % index
            if result.returncode != 0:
                failures.append("%s: status %d: %r" % (label, result.returncode, result.stdout[-200:]))
                continue
            with open(page_name, "rb") as page:
                failures += check_page(page.read(), name, expected, label)
    for failure in failures[:20]:
        print("FAIL:", failure[:300])
    if not failures:
        print("%d pages of %d prompts each are well-formed and show every byte" % (len(rounds), PROMPTS))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
