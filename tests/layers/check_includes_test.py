#!/usr/bin/env python3
"""The include-direction check: the real tree passes, and each kind of wrong include fails it."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-includes.py")
SRC = os.path.join(ROOT, "src")


def run_check(src):
    return subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)


class IncludeDirection(unittest.TestCase):
    def test_the_tree_goes_down_the_layers(self):
        result = run_check(SRC)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(result.stdout, "")

    def test_each_wrong_include_is_reported(self):
        # (file that gets the include, what it includes, which include is named in the report)
        cases = [
            ("storage/SettingsManager.cpp", "analytics/QuorvilanderAnalytics.h", "upward in the core"),
            ("browser/TabCommands.cpp", "app/SceneDelegate.h", "browser reaching the app"),
            ("ui/Window.cpp", "browser/WebContentViewController.h", "framework reaching a page"),
            ("remote/RemoteSettings.cpp", "facetracking/FaceDistance.h", "between peers"),
            ("screens/HistoryDayModel.cpp", "linux/ui/GtkWindowHost.h", "core reaching the host"),
            ("linux/ui/TransitionBin.cpp", "linux/webkit/WebKitView.h", "between host peers"),
            ("linux/services/GLibMainQueue.cpp", "linux/screens/GtkHistoryView.h", "upward in the host"),
        ]
        for target, included, what in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as temp:
                copy = os.path.join(temp, "src")
                shutil.copytree(SRC, copy)
                path = os.path.join(copy, target)
                self.assertTrue(os.path.exists(path), target)
                with open(path, "a", encoding="utf-8") as f:
                    f.write(f'\n#include "{included}"\n')
                result = run_check(copy)
                self.assertEqual(result.returncode, 1, what)
                self.assertEqual(result.stdout.splitlines(), [f"{target}: includes {included} "
                                 f"({included.rsplit('/', 1)[0]} is not below {target.rsplit('/', 1)[0]})"])

    def test_a_folder_outside_the_layers_is_reported(self):
        with tempfile.TemporaryDirectory() as temp:
            copy = os.path.join(temp, "src")
            shutil.copytree(SRC, copy)
            os.makedirs(os.path.join(copy, "extras"))
            with open(os.path.join(copy, "extras", "Thing.cpp"), "w", encoding="utf-8") as f:
                f.write('#include "platform/Console.h"\n')
            result = run_check(copy)
            self.assertEqual(result.returncode, 1)
            self.assertIn("extras/Thing.cpp: folder extras is in no layer", result.stdout)


if __name__ == "__main__":
    unittest.main()
