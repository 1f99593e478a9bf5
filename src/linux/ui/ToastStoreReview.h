#pragma once

#include <string>

#include "platform/StoreReview.h"
#include "platform/Translation.h"

namespace quorvilander::linux_host {

class GtkWindowHost;

// The review request as a toast: "Enjoying Quorvilander?" with a "Rate" button that opens the
// app's page in the software centre (appstream:<app id>) through the shared URL opener, or its web
// page where nothing opens appstream: addresses. A request made before there is a window is shown
// when the window is attached.
class ToastStoreReview final : public StoreReview {
public:
    static constexpr const char* title = N_("Enjoying Quorvilander?");
    static constexpr const char* buttonLabel = N_("Rate");
    static constexpr unsigned timeoutSeconds = 10;

    // "appstream:" followed by the app id.
    static std::string softwareCentreAddress();

    void requestReview() override;
    // The window that shows the toast; nullptr detaches.
    void attach(GtkWindowHost* window);
    bool pending() const { return pending_; }

private:
    void show();

    GtkWindowHost* window_ = nullptr;
    bool pending_ = false;
};

}  // namespace quorvilander::linux_host
