#!/usr/bin/env python3
"""The preview page is well-formed whatever the prompts hold.

Writes text forms whose prompts are full of "<", "&", quotes, control bytes,
line ends, blanks and CP437 bytes of the upper half (all written as $XX, so
that any byte can stand anywhere), under a file name that needs escaping
too, runs `leximill /P` on each, and parses each page twice: with the
standard library's strict XML parser, which refuses any markup that is not
well-formed, and with its HTML parser, as a browser reads the page. From
both trees the test reads every prompt back (the text of its screen cell,
its keys and its colour classes) and compares it with what the record
holds, byte for byte. It also checks that the page is self-contained: no
script, no element that loads anything, no link that leaves the page.

Usage: preview_html_test.py LEXIMILL
"""

import os
import random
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


def escaped(data):
    return "".join("$%02X" % byte for byte in data).encode("ascii")


def colour_classes(colour):
    classes = "f%s b%s" % (HEX[colour & 0x0F], HEX[(colour >> 4) & 0x07])
    return classes + " k" if colour & 0x80 else classes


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
        text = bytes(generator.choice(POOL) for _ in range(generator.randrange(0, 120)))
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


def screen_bytes(element):
    """The bytes that a screen cell (or a keys span) shows, and how many
    blanks at its end show as faint dots."""
    out = bytearray()
    faint = 0

    def characters(text):
        out.extend((text or "").encode("cp437"))

    characters(element.text)
    for child in element:
        kind = child.get("class", "")
        if child.tag == "br":
            out.extend({"": b"\r\n", "cr": b"\r", "lf": b"\n"}[kind])
        elif child.tag == "span" and kind == "c":
            mark = child.text or ""
            if len(mark) != 3 or mark[0] != "$":
                raise ValueError("mark %r" % mark)
            out.append(int(mark[1:], 16))
        elif child.tag == "span" and kind == "end":
            if set(child.text or "") != {"\u00b7"}:
                raise ValueError("final blanks %r" % child.text)
            out.extend(b" " * len(child.text))
            faint = len(child.text)
        else:
            raise ValueError("unexpected <%s class=%r> in a screen text" % (child.tag, kind))
        characters(child.tail)
        if child.tail:
            faint = 0  # the dots were not at the end
    return bytes(out), faint


def read_prompts(html):
    """Prompt number -> (classes, keys, text, faint final blanks) from the
    page's rows."""
    prompts = {}
    for row in html.iter("tr"):
        anchor = row.get("id", "")
        if not anchor.startswith("p"):
            continue
        cells = {cell.get("class"): cell for cell in row.findall("td")}
        screen, keys = cells["scr"], cells["keys"].find("span")
        spans = screen.findall("span")
        if len(spans) != 1 or screen.text or spans[0].tail:
            raise ValueError("row %s: screen cell of %d spans" % (anchor, len(spans)))
        classes = spans[0].get("class")
        text = (b"", 0) if classes == "none" else screen_bytes(spans[0])
        prompts[int(anchor[1:])] = (classes, b"" if keys is None else screen_bytes(keys)[0]) + text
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
            want = ("none" if not text else colour_classes(colour), keys, text,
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
