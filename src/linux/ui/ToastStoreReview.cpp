#include "linux/ui/ToastStoreReview.h"

#include "linux/ui/GtkWindowHost.h"
#include "platform/SoftwareCentre.h"
#include "platform/UrlOpener.h"

namespace quorvilander::linux_host {

std::string ToastStoreReview::softwareCentreAddress()
{
    return quorvilander::softwareCentreAddress();
}

void ToastStoreReview::requestReview()
{
    pending_ = true;
    show();
}

void ToastStoreReview::attach(GtkWindowHost* window)
{
    window_ = window;
    show();
}

void ToastStoreReview::show()
{
    if (!pending_ || !window_)
        return;
    pending_ = false;
    window_->showToast(title, std::string(buttonLabel), [] {
        if (auto opener = sharedUrlOpener())
            opener->open(softwareCentreAddress());
    }, timeoutSeconds);
}

}  // namespace quorvilander::linux_host
