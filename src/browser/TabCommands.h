#pragma once

#include <cstddef>
#include <functional>

#include "ui/TransitionOptions.h"

namespace quorvilander {

class Window;

// The tab operations that the tab switcher and the page's keyboard shortcuts share. Main thread
// only.

// The window the user works in, as the application reports it (the window of the first connected
// scene that is foreground active); nullptr when there is none or no application is wired.
Window* findSceneWindow();

// How the window's root passes from one tab's page to another: a 0.2 s linear cross-fade with
// nothing shown behind.
TransitionOptions tabTransitionOptions();

// Opens a new tab: raises "new_tab" and makes a new page from the storyboard, marked as a new tab
// so that it starts on the built-in start page rather than the last page. `closeScreen`, when
// given, runs next (the tab switcher closes itself there). Then the new page becomes the window's
// root with the tab transition; it joins the open tabs, at the front, when its view loads. Without
// a page or a window nothing more happens.
void openNewTab(const std::function<void()>& closeScreen = {});

// Shows the tab at the position of the open tabs: raises "switched_tab", runs `closeScreen` when
// given, then fades the window's root over to the tab's page. A position past the list only
// raises the event and closes the screen.
void switchToTab(std::size_t position, const std::function<void()>& closeScreen = {});

// Closes the tab at the position of the open tabs: raises "closed_tab" and takes the tab out of the
// list; its page, web view and widgets go with it once no screen shows them. A position past the
// list only raises the event. True when no tab is left: the caller then opens a fresh one with
// `openTabAfterTheLast`.
bool closeTab(std::size_t position);

// The last tab was closed: the last page is forgotten and a new tab opens (as openNewTab).
void openTabAfterTheLast(const std::function<void()>& closeScreen = {});

// Closes the tab of the page at the window's root (closeTab) and fades over to the newest
// remaining tab, or opens a fresh one when none remains. Nothing happens while the root is not a
// page.
void closeTabOnScreen();

}  // namespace quorvilander
