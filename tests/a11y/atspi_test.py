#!/usr/bin/python3
"""The app as assistive technology sees it: through AT-SPI on the accessibility bus.

Starts the real app (a program of its own, in private user folders) and reads its accessible tree
the way a screen reader does: every control of the page's bar, the text-size slider, the settings,
the tab cards and the tutorial has a role and a name; activating a button through
AT-SPI works; a screen presented over the page hides the page underneath, which comes back when the
screen closes. Each screen's controls are listed (role and name) as they are checked, and a
control without a name fails the test.

The same checks run in English and in German (LANGUAGE=de, LANG=de_DE.UTF-8 when that locale
exists): the names expected in German are taken from the app's compiled catalogue in the build
tree, and the test fails if they are missing from it.

Usage: atspi_test.py QUORVILANDER QUORVILANDER_TOOL   (run inside a D-Bus session with a display)
"""
import gettext
import locale
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

APP = TOOL = None

# The roles of what a user operates; each needs a name a screen reader can say.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "slider", "spin button", "text",
    "entry", "password text", "combo box", "list item", "link", "menu item", "page tab", "list",
}
# GTK 4.8 answers with the widget's type name when a node has no name of its own.
TYPE_NAME = re.compile(r"^(Gtk|Adw|Qv|WebKit)[A-Z]\w*$")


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


def is_unnamed(name):
    return not name.strip() or bool(TYPE_NAME.match(name))


def description(node):
    try:
        return node.description
    except Exception:
        return ""


def german_locale():
    try:
        locale.setlocale(locale.LC_ALL, "de_DE.UTF-8")
        return "de_DE.UTF-8"
    except locale.Error:
        return "C.UTF-8"
    finally:
        locale.setlocale(locale.LC_ALL, "C")


class RunningApp:
    def __init__(self, saw_tutorial, language_env):
        self.folder = tempfile.mkdtemp(prefix="quorvilander-a11y-")
        self.env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            self.env[name] = os.path.join(self.folder, name)
            os.makedirs(self.env[name])
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
            self.env.pop(name, None)
        self.env.update(language_env)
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

    def press(self, name, role="push button"):
        nodes = self.named(role, name)
        if not nodes:
            raise AssertionError(f"no {role} {name!r}")
        nodes[0].queryAction().doAction(0)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


class Accessibility(unittest.TestCase):
    """In the language the app falls back to: English."""

    language_env = {"LANG": "C.UTF-8"}
    language = None

    def setUp(self):
        if self.language:
            localedir = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(APP))), "share", "locale")
            self.catalogue = gettext.translation("quorvilander", localedir, languages=[self.language])
        else:
            self.catalogue = gettext.NullTranslations()

    def _(self, text):
        """The text as the app shows it in this test's language; a text the catalogue lacks fails."""
        if self.language:
            self.assertIn(text, self.catalogue._catalog, f"the {self.language} catalogue does not translate {text!r}")
        return self.catalogue.gettext(text)

    def start(self, saw_tutorial):
        app = RunningApp(saw_tutorial, self.language_env)
        self.addCleanup(app.close)
        self.assertIsNotNone(app.node, "the app never appeared on the accessibility bus")
        return app

    def check_screen(self, app, title, more_roles=()):
        """Lists the screen's controls (and nodes of `more_roles`) with role and name, and fails on
        any without a name."""
        controls = [(r, n, node) for (r, n, node) in app.controls() if r in CONTROL_ROLES or r in more_roles]
        print(f"\n[{self.language or 'en'}] {title}:")
        for role, name, node in controls:
            extra = description(node)
            print(f"  {role}: {name!r}" + (f" ({extra})" if extra else ""))
        unnamed = [(r, n) for (r, n, __) in controls if is_unnamed(n)]
        self.assertEqual(unnamed, [], f"controls without a name on {title}")

    def test_the_page_its_panel_the_settings_and_tabs_are_named_and_reachable(self):
        _ = self._
        app = self.start(saw_tutorial=True)
        bar = [_("Back"), _("Forward"), _("Reload"), _("Text size"), _("Tabs"), _("Settings")]
        self.assertTrue(wait_for(lambda: all(app.named("push button", name) for name in bar)),
                        [(r, n) for (r, n, __) in app.controls() if r == "push button"])
        self.assertTrue(app.named("text", _("Address")), "the address field has no name")
        self.check_screen(app, "the page and its bottom bar")

        # The text-size button slides up a named slider that reports its step, and says it in words.
        app.press(_("Text size"))
        slider = wait_for(lambda: app.named("slider", _("Text Size")))
        self.assertTrue(slider, "no text-size slider")
        value = slider[0].queryValue()
        self.assertEqual(value.currentValue, 0.0)
        self.assertEqual((value.minimumValue, value.maximumValue), (-8.0, 15.0))
        self.assertEqual(description(slider[0]), _("%1$g%%, normal size").replace("%1$g", "100").replace("%%", "%"))
        self.check_screen(app, "the text-size panel")
        # Moved by the screen reader, the slider says the new step (the percent per step depends on
        # the device).
        value.currentValue = 3.0
        larger = self.catalogue.ngettext("%1$g%%, %2$d step larger", "%1$g%%, %2$d steps larger", 3)
        words = re.compile(re.escape(larger).replace(re.escape("%1$g"), r"[0-9]+([.,][0-9]+)?")
                           .replace(re.escape("%2$d"), "3").replace(re.escape("%%"), "%") + "$")
        self.assertTrue(wait_for(lambda: words.match(description(slider[0])), 5),
                        f"the slider's words did not follow its value: {description(slider[0])!r}")
        app.press(_("Text size"))

        # The settings: every switch and row by its name; the page under them is not offered.
        app.press(_("Settings"))
        switches = [_("Reopen Last Page"), _("Keep History"), _("Face Tracking"), _("Send Usage Data")]
        self.assertTrue(wait_for(lambda: all(app.named("check box", name) for name in switches)),
                        [(r, n) for (r, n, __) in app.controls() if r in ("check box", "list item")])
        rows = [_("History"), _("Tutorial"), _("Rate Quorvilander"), _("Developer’s Page"), _("Privacy Policy")]
        for row in rows:
            self.assertTrue(app.named("list item", row), f"no settings row {row!r}")
        self.assertTrue(wait_for(lambda: not app.named("push button", _("Back"))),
                        "the page's bar is still offered under the settings")
        self.check_screen(app, "the settings")

        app.press(_("OK"))
        self.assertTrue(wait_for(lambda: app.named("push button", _("Back"))
                                 and not app.named("check box", _("Keep History"))),
                        "the page did not come back when the settings closed")

        # The tab switcher: each card's buttons carry the tab's title.
        app.press(_("Tabs"))
        self.assertTrue(wait_for(lambda: app.named("push button", "Quorvilander")
                                 and app.named("push button", _("Close %1$s").replace("%1$s", "Quorvilander"))),
                        [(r, n) for (r, n, __) in app.controls() if r in ("push button", "table cell")])
        self.assertTrue(app.named("push button", _("Add")))
        self.check_screen(app, "the tabs")

    def test_the_tutorial_reads_page_by_page_and_names_its_button(self):
        _ = self._
        app = self.start(saw_tutorial=False)
        headings = [_("Welcome to Quorvilander"), _("Text at Your Size"), _("Let Your Distance Decide"),
                    _("Private by Design")]
        self.assertTrue(wait_for(lambda: all(app.named("label", heading) for heading in headings)),
                        [(r, n) for (r, n, __) in app.controls() if r == "label"])
        # Each page is named by its heading and described by its text.
        pages = [(n, node) for (r, n, node) in app.controls() if r == "scroll pane" and n in headings]
        self.assertEqual([name for name, _ in pages], headings)
        described_by = [relation for relation in pages[0][1].getRelationSet()
                        if relation.getRelationType() == pyatspi.RELATION_DESCRIBED_BY]
        self.assertEqual(len(described_by), 1, "the first page has no description")
        self.assertEqual(described_by[0].getTarget(0).name,
                         _("A web browser made for reading. It makes the text of any web page as large as you need it: "
                           "with a slider, or simply by how far away you hold your device."))
        # The animated pictures say what they show.
        pictures = [n for (r, n, __) in app.controls()
                    if r == "panel" and n in (_("A web page whose text grows as the text-size slider moves to the right"),
                                              _("The front camera sees a face near the device, then far from it, "
                                                "where the text is large"))]
        self.assertEqual(len(pictures), 2, pictures)
        # The page dots are buttons named by their page, in a group that says which is current.
        self.assertTrue(app.named("panel", _("Pages")))
        for number in range(1, 5):
            self.assertTrue(app.named("push button", _("Page %1$d").replace("%1$d", str(number))), number)
        # The last page's button is read out by its text alone (not with a mnemonic's underscore).
        start = _("_Start Browsing").replace("_", "")
        self.assertTrue(wait_for(lambda: app.named("push button", start)),
                        [(r, n) for (r, n, __) in app.controls() if r == "push button"])
        # Its pages are listed too: a screen reader moves through them.
        self.check_screen(app, "the tutorial", more_roles=("scroll pane",))


class GermanAccessibility(Accessibility):
    """The same, with the app in German."""

    language_env = {"LANGUAGE": "de", "LANG": german_locale()}
    language = "de"


if __name__ == "__main__":
    APP, TOOL = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
