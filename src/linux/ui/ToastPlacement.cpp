#include "linux/ui/ToastPlacement.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "linux/services/GObjectPtr.h"

namespace quorvilander::linux_host {
namespace {

constexpr const char* raisedClass = "toasts-above-bottom-bar";
// The gap between a raised toast and the bar, as libadwaita leaves between a toast and the edge.
constexpr int gapAboveBar = 12;

GtkWidget* mappedBottomBar(GtkWidget* widget)
{
    if (!gtk_widget_get_mapped(widget))
        return nullptr;
    if (gtk_widget_has_css_class(widget, "bottom-bar"))
        return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* bar = mappedBottomBar(child))
            return bar;
    return nullptr;
}

struct Placement {
    GObjectPtr<GtkCssProvider> provider;
    int inset = 0;
};

Placement& placement()
{
    static Placement current;
    return current;
}

// The inset of the bar the layer shows now; none while the layer is not laid out yet.
std::optional<int> measuredInset(GtkWidget* overlay, GtkWidget* topLayer)
{
    if (!gtk_widget_get_mapped(topLayer) || gtk_widget_get_height(overlay) == 0)
        return std::nullopt;
    GtkWidget* bar = mappedBottomBar(topLayer);
    if (!bar)
        return 0;
    graphene_rect_t bounds;
    if (gtk_widget_get_height(bar) == 0 || !gtk_widget_compute_bounds(bar, overlay, &bounds))
        return std::nullopt;
    return std::max(0, static_cast<int>(std::lround(gtk_widget_get_height(overlay) - bounds.origin.y)));
}

void applyInset(GtkWidget* overlay, int inset)
{
    Placement& state = placement();
    if (!state.provider) {
        state.provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
        gtk_style_context_add_provider_for_display(gtk_widget_get_display(overlay), GTK_STYLE_PROVIDER(state.provider.get()),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_widget_add_css_class(overlay, raisedClass);
    if (inset == state.inset)
        return;
    state.inset = inset;
    const std::string css = inset > 0 ? "." + std::string(raisedClass) + " > toast { margin-bottom: " +
                                            std::to_string(inset + gapAboveBar) + "px; }"
                                      : std::string();
    gtk_css_provider_load_from_data(state.provider.get(), css.c_str(), -1);
}

}  // namespace

void placeToastsAboveBottomBar(GtkWidget* overlay, GtkWidget* topLayer)
{
    if (auto inset = measuredInset(overlay, topLayer)) {
        applyInset(overlay, *inset);
        return;
    }
    // A toast asked for while the window is still coming (the review request at start) is placed
    // once the screen has been laid out, within the first second.
    struct Waiting {
        GObjectPtr<GtkWidget> topLayer;
        gint64 until;
    };
    auto* waiting = new Waiting{GObjectPtr<GtkWidget>::retain(topLayer), g_get_monotonic_time() + G_USEC_PER_SEC};
    gtk_widget_add_tick_callback(overlay, +[](GtkWidget* overlay, GdkFrameClock*, gpointer data) -> gboolean {
        auto* waiting = static_cast<Waiting*>(data);
        auto inset = measuredInset(overlay, waiting->topLayer.get());
        if (!inset && g_get_monotonic_time() < waiting->until)
            return G_SOURCE_CONTINUE;
        applyInset(overlay, inset.value_or(0));
        return G_SOURCE_REMOVE;
    }, waiting, +[](gpointer data) { delete static_cast<Waiting*>(data); });
}

int toastBottomInset(GtkWidget* overlay)
{
    return gtk_widget_has_css_class(overlay, raisedClass) ? placement().inset : 0;
}

}  // namespace quorvilander::linux_host
