/*
 * Shows the review request as a toast once both a request and a window exist. requestReview and
 * attach each supply their half and call show. show clears the pending flag before showing, so
 * each request is shown only once.
 */
#include "linux/ui/ToastStoreReview.h"

#include "linux/ui/GtkWindowHost.h"
#include "platform/SoftwareCentre.h"
#include "platform/UrlOpener.h"
#include "platform/Translation.h"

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
    // Captured by value, so the button acts on the window that showed the toast even if another is
    // attached later.
    GtkWindowHost* window = window_;
    window_->showToast(_(title), _(buttonLabel), [window] {
        auto opener = sharedUrlOpener();
        if (!opener)
            return;
        // Without a software centre, the app's web page; without either, a word that says so.
        const std::string address = reviewAddress(*opener);
        if (!address.empty())
            opener->open(address);
        else
            window->showAlert(_(noSoftwareCentreTitle), _(noSoftwareCentreMessage), _("OK"));
    }, timeoutSeconds);
}

}  // namespace quorvilander::linux_host
