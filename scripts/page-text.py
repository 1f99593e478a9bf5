#!/usr/bin/env python3
"""Translates the app's HTML pages with the app's gettext catalogues.

  page-text.py extract PAGE POT        writes the page's texts (each heading and paragraph, inner
                                       markup kept) as a gettext template
  page-text.py render PAGE MO LANG OUT writes the page with each text that the compiled catalogue
                                       MO translates replaced, and LANG as the document language

A paragraph marked class="untranslated" holds no words (samples of type) and is left as it is.
"""
import gettext
import re
import sys

BLOCK = re.compile(r'<(h1|h2|p)((?:\s[^>]*)?)>(.*?)</\1>', re.DOTALL)


def normalised(text):
    return ' '.join(text.split())


def texts(page):
    for match in BLOCK.finditer(page):
        if 'untranslated' in match.group(2):
            continue
        text = normalised(match.group(3))
        if text:
            yield match, text


def po_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def extract(page_path, pot_path):
    with open(page_path, encoding='utf-8') as f:
        page = f.read()
    entries = {}
    for match, text in texts(page):
        line = page.count('\n', 0, match.start()) + 1
        entries.setdefault(text, []).append(f'{page_path}:{line}')
    with open(pot_path, 'w', encoding='utf-8') as out:
        out.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
        for text, places in entries.items():
            out.write('#. TRANSLATORS: HTML of the start page; keep the tags.\n')
            out.write('#: ' + ' '.join(places) + '\n')
            out.write(f'msgid {po_string(text)}\nmsgstr ""\n\n')


def render(page_path, mo_path, language, out_path):
    with open(page_path, encoding='utf-8') as f:
        page = f.read()
    with open(mo_path, 'rb') as f:
        catalogue = gettext.GNUTranslations(f)

    def translate(match):
        if 'untranslated' in match.group(2):
            return match.group(0)
        text = normalised(match.group(3))
        translated = catalogue.gettext(text) if text else text
        return f'<{match.group(1)}{match.group(2)}>{translated}</{match.group(1)}>'

    page = BLOCK.sub(translate, page)
    page = re.sub(r'<html lang="[^"]*">', f'<html lang="{language}">', page, count=1)
    with open(out_path, 'w', encoding='utf-8') as out:
        out.write(page)


def main(argv):
    if len(argv) == 4 and argv[1] == 'extract':
        extract(argv[2], argv[3])
    elif len(argv) == 6 and argv[1] == 'render':
        render(argv[2], argv[3], argv[4], argv[5])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
