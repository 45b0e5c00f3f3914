#!/usr/bin/env python3
"""The preview page in a real browser.

Decompiles the sample language file, runs `leximill /P` on its text form,
opens the page in headless Chromium and checks the pixels of a few prompts:
the yellow-on-black prompt 4 (colour 0E) must show the palette's yellow
(#FFFF55) on black, the white-on-blue prompt 603 (colour 1F) bright white
(#FFFFFF) on blue (#0000AA), and prompt 37, light cyan (0B) whose text
begins with the ANSI sequence ESC [ 1 ; 3 5 m, light magenta (#FF55FF)
after it, as a caller's terminal shows it. It also saves a screenshot of the top of
the page, the one the README shows (`make screenshot` writes it to doc/).

Usage: preview_browser_test.py LEXIMILL SAMPLE.RAL SCREENSHOT.png

Chromium is the program in LEXIMILL_CHROMIUM, or else the first of
chromium, chromium-browser, google-chrome on the PATH. Without one the test
is skipped (status 77), unless LEXIMILL_REQUIRE_BROWSER is set, as CI sets
it; then it fails. The browser is driven over its DevTools pipe, with the
standard library only.
"""

import base64
import fcntl
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77
TIMEOUT = 120  # seconds for the whole browser session

# The probes: a prompt's screen text must hold enough pixels of both
# colours. Glyph edges are smoothed, so only near-exact pixels count.
PROBES = [
    (4, "span", "0E", "yellow", (0xFF, 0xFF, 0x55), "black", (0x00, 0x00, 0x00)),
    (603, "span", "1F", "white", (0xFF, 0xFF, 0xFF), "blue", (0x00, 0x00, 0xAA)),
    # Colour 0B, light cyan, but its text begins with $1B[1;35m: light magenta.
    (37, "span.e + span", "0B and ESC[1;35m", "light magenta", (0xFF, 0x55, 0xFF), "black", (0x00, 0x00, 0x00)),
]
TOLERANCE = 3      # per channel
LEAST_PIXELS = 20  # of each colour


def find_chromium():
    setting = os.environ.get("LEXIMILL_CHROMIUM")
    if setting:
        return shutil.which(setting) or (setting if os.access(setting, os.X_OK) else None)
    for name in ("chromium", "chromium-browser", "google-chrome"):
        found = shutil.which(name)
        if found:
            return found
    return None


def lift(fd):
    """A close-on-exec copy of `fd` at 10 or above, in place of `fd`."""
    copy = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return copy


class Browser:
    """A headless Chromium driven over --remote-debugging-pipe: fd 3 takes
    commands, fd 4 gives answers and events, each a JSON text ended by NUL."""

    def __init__(self, program, profile):
        # The browser's ends of the two pipes, kept close-on-exec at 10 and
        # above, so that neither is 3 or 4 when they are put there.
        to_browser_read, self._to_browser = (lift(fd) for fd in os.pipe())
        self._from_browser, from_browser_write = (lift(fd) for fd in os.pipe())
        arguments = [program, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--hide-scrollbars", "--user-data-dir=" + profile, "--remote-debugging-pipe"]
        # The sandbox needs an unprivileged user; a root run (CI's) has to go without.
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")

        def connect_pipes():
            os.dup2(to_browser_read, 3)  # inheritable copies; the originals close on exec
            os.dup2(from_browser_write, 4)

        self._log = tempfile.TemporaryFile()
        self._process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=self._log,
                                         stderr=subprocess.STDOUT, close_fds=False,
                                         preexec_fn=connect_pipes)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._buffer = b""
        self._next_id = 0
        self._events = []
        self._deadline = time.monotonic() + TIMEOUT

    def log(self):
        self._log.seek(0)
        return self._log.read().decode("utf-8", "replace")

    def _read_message(self):
        while b"\0" not in self._buffer:
            left = self._deadline - time.monotonic()
            if left <= 0 or not select.select([self._from_browser], [], [], left)[0]:
                raise RuntimeError("the browser did not answer in time")
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None):
        self._next_id += 1
        command = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = session
        os.write(self._to_browser, json.dumps(command).encode() + b"\0")
        while True:
            message = self._read_message()
            if message.get("id") == self._next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            self._events.append(message)

    def wait_for(self, method, session):
        while True:
            for index, event in enumerate(self._events):
                if event.get("method") == method and event.get("sessionId") == session:
                    return self._events.pop(index)
            self._events.append(self._read_message())

    def close(self):
        try:
            self.call("Browser.close")
        except (RuntimeError, OSError):
            pass  # gone already
        try:
            self._process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)


def decode_png(data):
    """The pixels of an 8-bit RGB or RGBA PNG, as rows of (r, g, b)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    position, chunks, header = 8, [], None
    while position < len(data):
        length = int.from_bytes(data[position:position + 4], "big")
        kind = data[position + 4:position + 8]
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            chunks.append(body)
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    depth, colour_type, interlace = header[8], header[9], header[12]
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise ValueError(f"PNG of depth {depth}, colour type {colour_type}, interlace {interlace}")
    step = 3 if colour_type == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            upper_left = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
                line[x] = (line[x] + predictor) & 0xFF
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return rows


def near(pixel, colour):
    return all(abs(a - b) <= TOLERANCE for a, b in zip(pixel, colour))


def run(command, directory):
    result = subprocess.run(command, cwd=directory, capture_output=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"{command} ended with {result.returncode}: {result.stdout!r} {result.stderr!r}")


def main():
    leximill, sample, screenshot = (os.path.abspath(argument) for argument in sys.argv[1:4])
    chromium = find_chromium()
    if not chromium:
        reason = "no Chromium: set LEXIMILL_CHROMIUM or put chromium on the PATH"
        if os.environ.get("LEXIMILL_REQUIRE_BROWSER"):
            print("FAIL:", reason)
            return 1
        print("SKIP:", reason)
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(sample, os.path.join(work, "ENGLISH.RAL"))
        run([leximill, "/D", "english"], work)
        run([leximill, "/P", "english"], work)
        page = "file://" + os.path.join(work, "ENGLISH.HTM")
        profile = os.path.join(work, "profile")
        os.mkdir(profile)
        browser = Browser(chromium, profile)
        try:
            target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": 1120, "height": 820, "deviceScaleFactor": 1, "mobile": False}, session)
            browser.call("Page.enable", {}, session)
            browser.call("Page.navigate", {"url": page}, session)
            browser.wait_for("Page.loadEventFired", session)
            # The README's screenshot: the heading, the colours and the first prompts.
            shot = browser.call("Page.captureScreenshot", {"format": "png", "clip": {
                "x": 0, "y": 0, "width": 1120, "height": 820, "scale": 1}}, session)
            with open(screenshot, "wb") as out:
                out.write(base64.b64decode(shot["data"]))
            print(f"screenshot of the page's top: {screenshot}")
            for number, span, colour, fore_name, fore, back_name, back in PROBES:
                where = browser.call("Runtime.evaluate", {"returnByValue": True, "expression": (
                    "(function(){var s=document.querySelector('#p%d td.scr %s');"
                    "if(!s)return null;var r=s.getBoundingClientRect();"
                    "return {x:r.left+window.scrollX,y:r.top+window.scrollY,w:r.width,h:r.height,"
                    "c:s.className};})()" % (number, span))}, session)["result"].get("value")
                if not where or where["w"] < 1 or where["h"] < 1:
                    failures.append(f"prompt {number}: no screen text on the page")
                    continue
                shot = browser.call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True,
                                                               "clip": {"x": where["x"], "y": where["y"],
                                                                        "width": where["w"], "height": where["h"],
                                                                        "scale": 1}}, session)
                pixels = [pixel for row in decode_png(base64.b64decode(shot["data"])) for pixel in row]
                fore_count = sum(1 for pixel in pixels if near(pixel, fore))
                back_count = sum(1 for pixel in pixels if near(pixel, back))
                print(f"prompt {number} (colour {colour}, classes \"{where['c']}\"): {len(pixels)} pixels, "
                      f"{fore_count} {fore_name} #{bytes(fore).hex().upper()}, "
                      f"{back_count} {back_name} #{bytes(back).hex().upper()}")
                if fore_count < LEAST_PIXELS or back_count < LEAST_PIXELS:
                    common = {}
                    for pixel in pixels:
                        common[pixel] = common.get(pixel, 0) + 1
                    top = sorted(common.items(), key=lambda item: -item[1])[:6]
                    failures.append(f"prompt {number}: too few {fore_name} on {back_name}; most common: " +
                                    ", ".join(f"#{bytes(p).hex().upper()} x{n}" for p, n in top))
        except (RuntimeError, ValueError, KeyError, OSError) as error:
            failures.append(f"browser session: {error}")
        finally:
            browser.close()
        if failures:
            print(browser.log()[-4000:])
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
