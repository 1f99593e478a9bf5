#include "linux/ui/AppStyle.h"

#include <gtk/gtk.h>

#include <string>

extern "C" GResource* quorvilander_get_resource(void);

namespace quorvilander::linux_host {

void installAppStyle()
{
    // Referring to the bundle keeps its object file, whose constructor registers it, in the link.
    static GResource* bundle = quorvilander_get_resource();
    (void)bundle;
    static bool installed = false;
    GdkDisplay* display = gdk_display_get_default();
    if (installed || !display)
        return;
    installed = true;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_resource(provider, (std::string(resourceBase) + "/style/style.css").c_str());
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

}  // namespace quorvilander::linux_host
