#include "linux/ui/LayoutResource.h"

#include "linux/ui/AppStyle.h"

namespace quorvilander::linux_host {

std::string appResourcePath(std::string_view folder, std::string_view file)
{
    return std::string(resourceBase) + "/" + std::string(folder) + "/" + std::string(file);
}

GObjectPtr<GtkBuilder> loadLayout(const std::string& name)
{
    // Registers the bundle (and the app's style sheet, for the widgets about to be made).
    installAppStyle();
    auto builder = GObjectPtr<GtkBuilder>::adopt(gtk_builder_new());
    g_autoptr(GError) error = nullptr;
    if (!gtk_builder_add_from_resource(builder.get(), appResourcePath("ui", name + ".ui").c_str(), &error))
        return {};
    return builder;
}

}  // namespace quorvilander::linux_host
