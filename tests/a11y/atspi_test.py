#!/usr/bin/python3
"""The app as assistive technology sees it: through AT-SPI on the accessibility bus.

Starts the real app (a program of its own, in private user folders) and reads its accessible tree
the way a screen reader does: every control of the page's bar, the text-size slider, the settings,
the tab cards and the tutorial has a role and a name; activating a button through AT-SPI works; a screen
presented over the page hides the page underneath, which comes back when the screen closes.

Usage: atspi_test.py QUORVILANDER QUORVILANDER_TOOL   (run inside a D-Bus session with a display)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

APP = TOOL = None


def tree(node, depth=0):
    """(role, name, node) for the node and everything below it that is there for the user."""
    found = []
    try:
        role, name = node.getRoleName(), node.name
        count = node.childCount
    except Exception:  # a node that went away while it was read
        return found
    found.append((role, name, node))
    for index in range(count):
        try:
            found += tree(node.getChildAtIndex(index), depth + 1)
        except Exception:
            pass
    return found


def wait_for(condition, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        result = condition()
        if result:
            return result
        time.sleep(0.2)
    return condition()


class RunningApp:
    def __init__(self, saw_tutorial):
        self.folder = tempfile.mkdtemp(prefix="quorvilander-a11y-")
        self.env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            self.env[name] = os.path.join(self.folder, name)
            os.makedirs(self.env[name])
        # The accessibility bridge is what this test reads: let GTK start it.
        self.env.pop("NO_AT_BRIDGE", None)
        self.env.pop("GTK_A11Y", None)
        if saw_tutorial:
            subprocess.run([TOOL, "prefs", "set", "SAW_TUTORIAL", "bool", "true"], env=self.env, check=True,
                           stdout=subprocess.DEVNULL)
        self.process = subprocess.Popen([APP], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.node = wait_for(self._find)

    def _find(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            try:
                if application and application.get_process_id() == self.process.pid:
                    return application
            except Exception:
                pass
        return None

    def controls(self):
        return tree(self.node) if self.node else []

    def named(self, role, name):
        return [node for (r, n, node) in self.controls() if r == role and n == name]

    def press(self, name):
        buttons = self.named("push button", name)
        if not buttons:
            raise AssertionError(f"no button {name!r}")
        buttons[0].queryAction().doAction(0)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


class Accessibility(unittest.TestCase):
    def start(self, saw_tutorial):
        app = RunningApp(saw_tutorial)
        self.addCleanup(app.close)
        self.assertIsNotNone(app.node, "the app never appeared on the accessibility bus")
        return app

    def test_the_page_its_panel_and_the_settings_are_named_and_reachable(self):
        app = self.start(saw_tutorial=True)
        bar = ["Back", "Forward", "Reload", "Text size", "Tabs", "Settings"]
        self.assertTrue(wait_for(lambda: all(app.named("push button", name) for name in bar)),
                        [(r, n) for (r, n, _) in app.controls() if r == "push button"])
        self.assertTrue(app.named("text", "Address"), "the address field has no name")

        # The text-size button slides up a named slider that reports its step.
        app.press("Text size")
        slider = wait_for(lambda: app.named("slider", "Text Size"))
        self.assertTrue(slider, "no text-size slider")
        value = slider[0].queryValue()
        self.assertEqual(value.currentValue, 0.0)
        self.assertEqual((value.minimumValue, value.maximumValue), (-8.0, 15.0))
        app.press("Text size")

        # The settings: every switch and row by its name; the page under them is not offered.
        app.press("Settings")
        switches = ["Reopen Last Page", "Keep History", "Face Tracking", "Send Usage Data"]
        self.assertTrue(wait_for(lambda: all(app.named("check box", name) for name in switches)),
                        [(r, n) for (r, n, _) in app.controls() if r in ("check box", "list item")])
        self.assertTrue(app.named("list item", "History"))
        self.assertTrue(wait_for(lambda: not app.named("push button", "Back")),
                        "the page's bar is still offered under the settings")
        app.press("OK")
        self.assertTrue(wait_for(lambda: app.named("push button", "Back") and not app.named("check box", "Keep History")),
                        "the page did not come back when the settings closed")

        # The tab switcher: each card's buttons carry the tab's title.
        app.press("Tabs")
        self.assertTrue(wait_for(lambda: app.named("push button", "Quorvilander")
                                 and app.named("push button", "Close Quorvilander")),
                        [(r, n) for (r, n, _) in app.controls() if r in ("push button", "table cell")])
        self.assertTrue(app.named("push button", "Add"))

    def test_the_tutorial_reads_page_by_page_and_names_its_button(self):
        app = self.start(saw_tutorial=False)
        headings = ["Welcome to Quorvilander", "Text at Your Size", "Let Your Distance Decide"]
        self.assertTrue(wait_for(lambda: all(app.named("label", heading) for heading in headings)),
                        [(r, n) for (r, n, _) in app.controls() if r == "label"])
        # The animated pictures say what they show.
        pictures = [n for (r, n, _) in app.controls() if r == "panel" and n.startswith(("A web page", "The front camera"))]
        self.assertEqual(len(pictures), 2, pictures)
        # The last page's button is read out by its text alone (not with a mnemonic's underscore).
        self.assertTrue(wait_for(lambda: app.named("push button", "Start Browsing")),
                        [(r, n) for (r, n, _) in app.controls() if r == "push button"])


if __name__ == "__main__":
    APP, TOOL = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
