#pragma once

#include <adwaita.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "linux/GLibMainQueue.h"
#include "linux/GObjectPtr.h"

namespace quorvilander::linux_host {

struct BrowserWindow;

// The single-instance application: owns the GTK application object and the window.
class QuorvilanderApplication {
public:
    enum class Instance { single, separate };
    // `separate` runs without claiming the app's bus name (tests run many copies side by side).
    explicit QuorvilanderApplication(Instance instance = Instance::single);
    ~QuorvilanderApplication();

    int run(int argc, char** argv);

    AdwApplication* gtkApplication() const { return application_.get(); }
    GtkWindow* window() const;
    WebKitWebView* webView() const;

    // Shows the window with the address (typed text, resolved), or the start page.
    void present(const std::optional<std::string>& address);

private:
    static int onCommandLine(GApplication*, GApplicationCommandLine*, gpointer self);
    void scheduleScreenshot();

    GLibMainQueue mainQueue_;
    GObjectPtr<AdwApplication> application_;
    std::unique_ptr<BrowserWindow> window_;
    std::optional<std::string> screenshotPath_;
};

}  // namespace quorvilander::linux_host
