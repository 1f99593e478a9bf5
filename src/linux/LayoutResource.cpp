#include "linux/LayoutResource.h"

#include "linux/AppStyle.h"

namespace quorvilander::linux_host {

GObjectPtr<GtkBuilder> loadLayout(const std::string& name)
{
    // Registers the bundle (and the app's style sheet, for the widgets about to be made).
    installAppStyle();
    auto builder = GObjectPtr<GtkBuilder>::adopt(gtk_builder_new());
    g_autoptr(GError) error = nullptr;
    const std::string path = std::string(resourceBase) + "/ui/" + name + ".ui";
    if (!gtk_builder_add_from_resource(builder.get(), path.c_str(), &error))
        return {};
    return builder;
}

}  // namespace quorvilander::linux_host
