#!/usr/bin/env python3
"""The check for untranslated text: the real tree passes, and each kind of miss fails it."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-translatable.py")


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def copy_of_tree(temp):
    """The parts of the tree the check reads, in a temporary folder."""
    copy = os.path.join(temp, "tree")
    for folder in ("src", "tools", "po", "resources"):
        shutil.copytree(os.path.join(ROOT, folder), os.path.join(copy, folder))
    return copy


def replace(path, old, new):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert old in text, (path, old)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


class TranslatableText(unittest.TestCase):
    def test_the_tree_passes(self):
        result = run_check(ROOT)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.returncode, 0)

    def test_each_kind_of_miss_is_reported(self):
        # (file, text in it, what it becomes, the start of the report's line)
        cases = [
            ("src/linux/screens/FaceTrackingPanel.cpp", '_("Face in view")', '"Face in view"',
             "src/linux/screens/FaceTrackingPanel.cpp:"),
            ("src/linux/ui/GtkNavigationContainerView.cpp", 'label = _("Back");',
             'gtk_widget_set_tooltip_text(backButton_, "Back");', "src/linux/ui/GtkNavigationContainerView.cpp:"),
            ("src/screens/SettingsViewController.h", 'N_("Navigation")', '"Navigation"',
             "src/screens/SettingsViewController.h:"),
            ("resources/ui/SettingsViewController.ui", '<property name="title" translatable="yes">Keep History',
             '<property name="title">Keep History', "resources/ui/SettingsViewController.ui:"),
            ("resources/ui/Tutorial1.ui", '<interface domain="quorvilander">', "<interface>",
             "resources/ui/Tutorial1.ui:1: the interface does not name"),
            ("po/POTFILES", "src/linux/screens/FaceTrackingPanel.cpp\n", "",
             "src/linux/screens/FaceTrackingPanel.cpp:1: has translatable text but is not in po/POTFILES"),
            ("po/POTFILES", "src/storage/PreferencesProblem.cpp\n",
             "src/storage/PreferencesProblem.cpp\nsrc/storage/Gone.cpp\n", "po/POTFILES:"),
        ]
        for target, old, new, report in cases:
            with self.subTest(target=target, new=new), tempfile.TemporaryDirectory() as temp:
                copy = copy_of_tree(temp)
                replace(os.path.join(copy, target), old, new)
                result = run_check(copy)
                self.assertEqual(result.returncode, 1, result.stdout)
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(report), lines)

    def test_a_line_that_says_why_is_left_alone(self):
        with tempfile.TemporaryDirectory() as temp:
            copy = copy_of_tree(temp)
            replace(os.path.join(copy, "src/linux/screens/FaceTrackingPanel.cpp"), '_("Face in view"));',
                    '"Face in view"));  // A test: not translated.')
            result = run_check(copy)
            self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
