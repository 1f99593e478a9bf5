#!/usr/bin/env python3
"""Every catalogue in po/LINGUAS compiles (msgfmt --check, mnemonics kept) and translates every
text of the template the build extracted, with nothing left fuzzy.

Usage: catalogues_test.py PO_FOLDER TEMPLATE.pot
"""
import os
import subprocess
import sys
import unittest

PO = POT = None


def run(*command):
    return subprocess.run(command, capture_output=True, text=True)


def entries(output):
    return [line for line in output.splitlines() if line.startswith("msgid ") and line != 'msgid ""']


class Catalogues(unittest.TestCase):
    def languages(self):
        with open(os.path.join(PO, "LINGUAS"), encoding="utf-8") as f:
            found = [word for line in f if not line.startswith("#") for word in line.split()]
        self.assertTrue(found, "po/LINGUAS names no language")
        return found

    def test_each_compiles_and_is_complete(self):
        for language in self.languages():
            catalogue = os.path.join(PO, f"{language}.po")
            with self.subTest(language):
                compiled = run("msgfmt", "--check", "--check-accelerators=_", "-o", os.devnull, catalogue)
                self.assertEqual(compiled.returncode, 0, compiled.stderr)
                compared = run("msgcmp", catalogue, POT)
                self.assertEqual(compared.returncode, 0, compared.stderr)
                self.assertEqual(entries(run("msgattrib", "--untranslated", catalogue).stdout), [])
                self.assertEqual(entries(run("msgattrib", "--only-fuzzy", catalogue).stdout), [])

    def test_a_broken_catalogue_is_caught(self):
        # The checks above must be able to fail: a format that drops a value and a missing text.
        import tempfile
        with tempfile.TemporaryDirectory() as temp:
            broken = os.path.join(temp, "xx.po")
            with open(broken, "w", encoding="utf-8") as f:
                f.write('msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\n'
                        '#, c-format\nmsgid "Page %1$d of %2$d"\nmsgstr "Seite %1$d"\n')
            self.assertNotEqual(run("msgfmt", "--check", "-o", os.devnull, broken).returncode, 0)
            self.assertNotEqual(run("msgcmp", broken, POT).returncode, 0)


if __name__ == "__main__":
    PO, POT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
