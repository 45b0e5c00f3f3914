#!/usr/bin/env python3
"""vim's :make lands on every diagnostic of a compile.

Writes text forms with faults after some prompts (so that progress lines
come first on the console), after a tab and after characters of more than
one byte, in CP437 and in UTF-8, and runs `leximill /C` in real vim through
:make, which reads standard output and standard error merged. With vim's
default 'errorformat', every diagnostic with a line number must be a valid
entry of the quickfix list, naming the text form and its line, and no other
buffer may be opened. With the README's setting (%v: the column is a screen
column, tab stops every 8, as GCC counts), :cc must put the cursor on the
diagnostic's line and screen column, in the file read as CP437 or as UTF-8
('fileencodings' as the README sets it).

Where emacs is found too (LEXIMILL_EMACS, or `emacs` on the PATH), its
compilation mode must land, with its default settings, on the line and
screen column of every error and warning (it passes over notes).

Usage: quickfix_test.py LEXIMILL

vim is the program in LEXIMILL_VIM, or else `vim` on the PATH; it needs its
quickfix and iconv features. Without one the test is skipped (status 77),
unless LEXIMILL_REQUIRE_TOOLS is set, as CI sets it; then it fails.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
FILLER = b"\xb0"
KEYED = {1, 2}  # the prompts among the first 30 that take a key


def prompt_line(number, colour=b"07", text=b"Prompt"):
    keys = b"1:K" + FILLER * 5 if number in KEYED else b"0:" + FILLER * 6
    return b"%03d %s %s: %s" % (number, colour, keys, text)


def text_form():
    """Thirty prompts in CP437, faults and warnings among them."""
    lines = [b"; A text form with faults, for vim's :make.", b"LINES=30"]
    for number in range(1, 31):
        if number == 10:
            continue  # a line deleted: expected 10, found 11
        if number == 2:
            lines.append(b"002 07 1:KX" + FILLER * 4 + b": two keys")
        elif number == 5:
            lines.append(prompt_line(number, colour=b"0G"))
        elif number == 15:
            lines.append(prompt_line(number, text=b"\tTab, then the end:\xff"))  # 0xFF ends a text without keys
        elif number == 20:
            lines.append(prompt_line(number, text=b"\xc9\xcd\xbb M\xc3\xbcller"))  # UTF-8 typed into CP437
        elif number == 22:
            lines.append(prompt_line(number, text=b"\xb0 J\xf6rg"))  # typed in Latin-1
        elif number == 23:
            lines.append(prompt_line(number, text=b"\xb0 It\x92s"))  # Windows-1252's apostrophe
        elif number == 24:
            lines.append(prompt_line(number, text=b"\xb0 $10 per year, $25 for life"))
        elif number == 25:
            lines.append(prompt_line(number, text=b"\xb0\xb1\xb2 \tOnly $25"))
        else:
            lines.append(prompt_line(number))
    # Another text form after DOS's end-of-file mark, as copy /b joins them.
    return b"\r\n".join(lines) + b"\r\n\x1a" + prompt_line(1) + b"\r\n"


# Where the diagnostics of text_form() point, by line and column (0 for a
# note on the line): each at its fault, the columns counted as GCC counts
# them, a character each and a tab to the next tab stop of every 8.
PLACES = [("4", "10"), ("7", "5"), ("12", "1"), ("16", "43"), ("21", "23"), ("23", "21"), ("24", "22"),
          ("25", "20"), ("26", "22"), ("32", "1"), ("32", "")]
# The UTF-8 form also says how it was read.
UTF8_NOTE = ("3", "")

DUMP = r"""
let out = []
let entries = getqflist()
for i in range(len(entries))
  let e = entries[i]
  if !e.valid
    continue
  endif
  execute 'silent cc ' . (i + 1)
  let start = col('.') == 1 ? 1 : virtcol([line('.'), col('.') - 1]) + 1
  call add(out, bufname(e.bufnr) . ':' . e.lnum . ':' . e.col . ' at ' . bufname('%') . ':' . line('.') . ':' . start
        \ . ' ' . &fileencoding)
endfor
call add(out, 'buffers ' . join(map(getbufinfo({'buflisted': 1}), 'v:val.name'), ' '))
call writefile(out, 'quickfix.txt')
"""


EMACS = r"""
(require 'compile)
(add-hook 'next-error-hook
          (lambda () (princ (format "%%s:%%d:%%d %%s\n" (buffer-name) (line-number-at-pos) (1+ (current-column))
                                    buffer-file-coding-system))))
(let ((buffer (compilation-start "%s /C %s")))
  (while (get-buffer-process buffer) (accept-process-output nil 0.1))
  (with-current-buffer buffer (goto-char (point-min)))
  (setq next-error-last-buffer buffer)
  (condition-case nil (while t (next-error)) (error nil)))
"""


def run_emacs(emacs, work, leximill, name):
    script = os.path.join(work, "landings.el")
    with open(script, "w") as out:
        out.write(EMACS % (leximill, name))
    run = subprocess.run([emacs, "--batch", "-Q", "-l", script], cwd=work, stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, timeout=60)
    return run.stdout.splitlines()


def find_vim():
    program = os.environ.get("LEXIMILL_VIM") or shutil.which("vim")
    if not program:
        return None
    version = subprocess.run([program, "--version"], capture_output=True, text=True).stdout
    if "+quickfix" not in version or "+iconv" not in version:
        return None
    return program


def run_vim(vim, work, leximill, name, errorformat):
    script = os.path.join(work, "dump.vim")
    with open(script, "w") as out:
        out.write(DUMP)
    commands = ["set fileencodings=ucs-bom,utf-8,cp437", "set makeprg=%s\\ /C\\ %s" % (leximill, name)]
    if errorformat:
        commands.append("set errorformat^=" + errorformat)
    commands += ["silent make", "source " + script, "qa!"]
    arguments = [vim, "-N", "-u", "NONE", "-i", "NONE", "-n", "-es"]
    for command in commands:
        arguments += ["-c", command]
    subprocess.run(arguments, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    with open(os.path.join(work, "quickfix.txt")) as result:
        return result.read().splitlines()


def main():
    leximill = os.path.abspath(sys.argv[1])
    vim = find_vim()
    if vim is None:
        print("no vim with +quickfix and +iconv found")
        return 1 if os.environ.get("LEXIMILL_REQUIRE_TOOLS") else SKIP
    emacs = os.environ.get("LEXIMILL_EMACS") or shutil.which("emacs")
    failures = []
    cp437 = text_form()
    utf8 = cp437.decode("cp437").encode("utf-8")
    with tempfile.TemporaryDirectory() as work:
        for name, encoding, data in (("x", "cp437", cp437), ("y", "utf-8", utf8)):
            file = name.upper() + ".DAT"
            with open(os.path.join(work, file), "wb") as out:
                out.write(data)
            run = subprocess.run([leximill, "/C", name], cwd=work, capture_output=True)
            found = re.findall(r"^(%s):(\d+)(?::(\d+))?: (\w+):" % re.escape(file), run.stderr.decode("utf-8"), re.M)
            diagnostics = [entry[:3] for entry in found]
            severities = [entry[3] for entry in found]
            places = PLACES + ([UTF8_NOTE] if encoding == "utf-8" else [])
            if run.returncode != 255 or b"Progress" not in run.stdout or [d[1:] for d in diagnostics] != places:
                failures.append("%s: status %d, diagnostics at %r" % (file, run.returncode, diagnostics))
                continue
            if emacs:
                # Errors and warnings; notes are passed over.
                wanted = ["%s:%s:%s" % found for found, severity in zip(diagnostics, severities) if severity != "note"]
                landed = [entry.split(" ")[0] for entry in run_emacs(emacs, work, leximill, name)]
                if landed != wanted:
                    failures.append("%s, emacs: landed at %s, expected %s" % (file, landed, wanted))
            for errorformat in ("", r"%f:%l:%v:\ %m"):
                label = "%s, errorformat %s" % (file, errorformat or "as vim sets it")
                entries = run_vim(vim, work, leximill, name, errorformat)
                buffers = entries.pop() if entries else ""
                if buffers != "buffers " + os.path.join(work, file):
                    failures.append("%s: %s" % (label, buffers))
                if len(entries) != len(diagnostics):
                    failures.append("%s: %d entries for %d diagnostics:\n  %s" %
                                    (label, len(entries), len(diagnostics), "\n  ".join(entries)))
                    continue
                for (where, line, column), entry in zip(diagnostics, entries):
                    found = re.match(r"^(.*):(\d+):(\d+) at (.*):(\d+):(\d+) (.*)$", entry)
                    wanted_column = column if errorformat and column else found.group(6)
                    if (found.group(1), found.group(2), found.group(4), found.group(5), found.group(6),
                            found.group(7)) != (where, line, where, line, wanted_column, encoding):
                        failures.append("%s: %s:%s:%s, vim %s" % (label, where, line, column, entry))
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("vim's :make%s lands on every diagnostic in a CP437 and a UTF-8 text form" %
              (" and emacs's compile mode" if emacs else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
