#pragma once

#include <webkit/webkit.h>

#include <string>

#include "app/AddressOpening.h"
#include "app/ViewController.h"

namespace quorvilander {
class Storyboard;
}

namespace quorvilander::linux_host {

// A stand-in for the browser page while that screen has not landed: a web view that opens the
// built-in start page, loads addresses handed to the app and gives its page title to the window.
// It goes once the browser page registers itself as the initial screen.
class StartPageScreen final : public ViewController, public AddressOpening {
public:
    StartPageScreen();
    ~StartPageScreen() override;

    void viewDidLoad() override;
    void openAddress(const std::string& text) override;
    WebKitWebView* webView() const { return webView_; }

private:
    WebKitWebView* webView_ = nullptr;
};

// Registers the stand-in as the storyboard's initial screen.
void registerStartPageScreen(Storyboard& storyboard);

}  // namespace quorvilander::linux_host
