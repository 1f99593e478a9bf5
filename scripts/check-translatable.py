#!/usr/bin/env python3
"""Finds user-visible text that does not go through the translations.

Usage: check-translatable.py [ROOT]   (the source tree; by default the one this script is in)

Prints one line per miss ("FILE:LINE: what") and exits with 1 when there is any:
  - a GtkBuilder file without the app's text domain, or with a text property (label, title,
    tooltip, accessible label, ...) that says neither translatable="yes" nor translatable="no";
  - C++ that hands a bare string literal to a call that shows text (a label, a tooltip, an
    accessible name, a toast, an alert, a window title ...) instead of _("...");
  - a core constant named as shown text (...Title, ...Message, ...Label) whose literal is not
    marked with N_("...");
  - a source file that uses _(), N_() or P_(), or a GtkBuilder file, missing from po/POTFILES, or
    a POTFILES entry that names no file.
A line that says "not translated" in a comment is left alone (a product name, for example).
"""
import os
import re
import sys

DOMAIN = "quorvilander"
TEXT_PROPERTIES = ("label", "title", "subtitle", "tooltip-text", "tooltip-markup", "placeholder-text",
                   "description", "alternative-text", "text", "secondary-text", "heading", "body")
UI_PROPERTY = re.compile(r'<property name="(%s)"([^>]*)>([^<]*)</property>' % "|".join(TEXT_PROPERTIES))
SHOWING_CALLS = (
    "gtk_label_set_label", "gtk_label_set_text", "gtk_label_set_markup", "gtk_label_new",
    "gtk_button_set_label", "gtk_button_new_with_label", "gtk_button_new_with_mnemonic",
    "gtk_widget_set_tooltip_text", "gtk_widget_set_tooltip_markup", "gtk_window_set_title",
    "gtk_entry_set_placeholder_text", "gtk_text_set_placeholder_text", "gtk_accessible_update_property",
    "adw_window_title_set_title", "adw_window_title_set_subtitle", "adw_preferences_group_set_title",
    "adw_preferences_group_set_description", "adw_preferences_row_set_title", "adw_action_row_set_subtitle",
    "adw_status_page_set_title", "adw_status_page_set_description", "adw_toast_new", "adw_toast_set_title",
    "adw_toast_set_button_label", "adw_message_dialog_new", "adw_message_dialog_add_response",
    "adw_message_dialog_set_heading", "adw_message_dialog_set_body", "showAlert", "showToast", "showNotice",
    "setTitleText", "setUrlText",
)
CALL = re.compile(r"\b(%s)\s*\(" % "|".join(SHOWING_CALLS))
LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')
MARKED = re.compile(r'\b(?:N_|P_|_)\s*\((?:[^()"]|"(?:[^"\\\n]|\\.)*")*\)')
SHOWN_CONSTANT = re.compile(
    r'constexpr[^=;{]*\b(\w*(?:Title|Message|Label))\s*=\s*("(?:[^"\\\n]|\\.)*")')
USES_MARKS = re.compile(r"\b(?:N_|P_|_)\(")
EXEMPT = "not translated"


def has_words(literal):
    return re.search(r"[A-Za-z]", literal) is not None


def call_text(text, start):
    """The call's text from its opening parenthesis to the one that closes it."""
    depth = 0
    index = start
    while index < len(text):
        char = text[index]
        if char == '"':
            match = LITERAL.match(text, index)
            index = match.end() if match else index + 1
            continue
        if char == "(":
            depth += 1
        elif char == ")":
            depth -= 1
            if depth == 0:
                return text[start:index + 1]
        index += 1
    return text[start:]


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def exempt(text, offset):
    line_start = text.rfind("\n", 0, offset) + 1
    line_end = text.find("\n", offset)
    return EXEMPT in text[line_start:line_end if line_end >= 0 else len(text)]


def check_code(path, relative, misses):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for call in CALL.finditer(text):
        arguments = call_text(text, call.end() - 1)
        unmarked = MARKED.sub("", arguments)
        for literal in LITERAL.finditer(unmarked):
            if has_words(literal.group(0)) and not exempt(text, call.start()):
                misses.append(f"{relative}:{line_of(text, call.start())}: {call.group(1)} shows "
                              f"{literal.group(0)} untranslated")
    for constant in SHOWN_CONSTANT.finditer(text):
        if has_words(constant.group(2)) and not exempt(text, constant.start()):
            misses.append(f"{relative}:{line_of(text, constant.start())}: {constant.group(1)} is "
                          f"{constant.group(2)} without N_()")
    return USES_MARKS.search(text) is not None


def check_builder(path, relative, misses):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if f'<interface domain="{DOMAIN}">' not in text:
        misses.append(f'{relative}:1: the interface does not name the text domain "{DOMAIN}"')
    for prop in UI_PROPERTY.finditer(text):
        if "translatable=" not in prop.group(2) and has_words(prop.group(3)):
            misses.append(f"{relative}:{line_of(text, prop.start())}: {prop.group(1)} "
                          f"\"{prop.group(3)}\" is neither translatable nor marked translatable=\"no\"")


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    misses = []
    listed = []
    with open(os.path.join(root, "po", "POTFILES"), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            entry = line.strip()
            if entry and not entry.startswith("#"):
                listed.append(entry)
                if not os.path.isfile(os.path.join(root, entry)):
                    misses.append(f"po/POTFILES:{number}: {entry} does not exist")
    needed = []
    for folder in ("src", "tools"):
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root)
                if name.endswith((".cpp", ".h")) and relative != "src/platform/Translation.h":
                    if check_code(path, relative, misses):
                        needed.append(relative)
    ui_folder = os.path.join(root, "resources", "ui")
    for name in sorted(os.listdir(ui_folder)):
        if name.endswith(".ui"):
            relative = os.path.join("resources", "ui", name)
            check_builder(os.path.join(ui_folder, name), relative, misses)
            needed.append(relative)
    for relative in needed:
        if relative not in listed:
            misses.append(f"{relative}:1: has translatable text but is not in po/POTFILES")
    for miss in misses:
        print(miss)
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
