/*
 * Shows the app's SVG images as CSS backgrounds. A style sheet for the whole display, built once
 * from the resource folder, has a base class with a 16 px size and one class per SVG that loads it
 * through -gtk-recolor, so the image takes the widget's text colour. A widget shows an image by
 * carrying the base class plus that image's class. The current name is stored on the widget as
 * object data, so the next change can remove the old class.
 */
#include "linux/ui/NamedImages.h"

#include "linux/services/GObjectPtr.h"
#include "linux/ui/AppStyle.h"

namespace quorvilander::linux_host {

namespace {

constexpr const char* imageClass = "named-image";
constexpr const char* imageClassPrefix = "named-image-";
constexpr const char* imageNameKey = "quorvilander-named-image";

std::string imagesPath()
{
    return std::string(resourceBase) + "/images/";
}

// One rule per image: the SVG as the background, recoloured with the widget's text colour.
std::string namedImageStyles()
{
    std::string css = "." + std::string(imageClass) +
                      " { min-width: 16px; min-height: 16px; background-size: 16px 16px;"
                      " background-repeat: no-repeat; background-position: center; }\n";
    // The list comes from the registered resources; a missing folder gives null, which the loop
    // treats as empty.
    g_auto(GStrv) files = g_resources_enumerate_children(imagesPath().c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    for (char** file = files; file && *file; ++file) {
        const std::string name = *file;
        if (!name.ends_with(".svg"))
            continue;
        // Example: "star.svg" loses its four-character suffix and becomes the class
        // "named-image-star".
        css += "." + std::string(imageClassPrefix) + name.substr(0, name.size() - 4) +
               " { background-image: -gtk-recolor(url(\"resource://" + imagesPath() + name + "\")); }\n";
    }
    return css;
}

void installNamedImageStyles()
{
    installAppStyle();
    // If there is no display yet, the function returns without setting the flag, so a later call
    // can still install the sheet.
    static bool installed = false;
    GdkDisplay* display = gdk_display_get_default();
    if (installed || !display)
        return;
    installed = true;
    const std::string css = namedImageStyles();
    auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), static_cast<gssize>(css.size()));
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

bool namedImageExists(const std::string& name)
{
    installAppStyle();
    // Looks up the resource's info without reading it; an empty name is refused before the lookup.
    return !name.empty() && g_resources_get_info((imagesPath() + name + ".svg").c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                                 nullptr, nullptr, nullptr);
}

GtkWidget* namedImageNew(const std::string& name)
{
    installNamedImageStyles();
    GtkWidget* image = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(image, imageClass);
    gtk_widget_set_halign(image, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(image, GTK_ALIGN_CENTER);
    namedImageSet(image, name);
    return image;
}

void namedImageSet(GtkWidget* image, const std::string& name)
{
    const std::string previous = namedImageShown(image);
    if (!previous.empty())
        gtk_widget_remove_css_class(image, (imageClassPrefix + previous).c_str());
    const bool exists = namedImageExists(name);
    // An unknown name stores nullptr, which clears the data so namedImageShown returns the empty
    // string; g_free releases the copy it replaces.
    g_object_set_data_full(G_OBJECT(image), imageNameKey, exists ? g_strdup(name.c_str()) : nullptr, g_free);
    if (exists)
        gtk_widget_add_css_class(image, (imageClassPrefix + name).c_str());
}

std::string namedImageShown(GtkWidget* image)
{
    const auto* name = static_cast<const char*>(g_object_get_data(G_OBJECT(image), imageNameKey));
    return name ? name : "";
}

}  // namespace quorvilander::linux_host
