#pragma once

#include <adwaita.h>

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
    QuorvilanderApplication();
    ~QuorvilanderApplication();

    int run(int argc, char** argv);

    AdwApplication* gtkApplication() const { return application_.get(); }
    GtkWindow* window() const;

private:
    static int onCommandLine(GApplication*, GApplicationCommandLine*, gpointer self);
    void present(const std::optional<std::string>& address);
    void scheduleScreenshot();

    GLibMainQueue mainQueue_;
    GObjectPtr<AdwApplication> application_;
    std::unique_ptr<BrowserWindow> window_;
    std::optional<std::string> screenshotPath_;
};

}  // namespace quorvilander::linux_host
