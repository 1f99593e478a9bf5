#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "linux/services/GObjectPtr.h"

namespace quorvilander::linux_host {

// The bundle path of a file in one of the bundle's folders ("ui", "images", "style").
std::string appResourcePath(std::string_view folder, std::string_view file);

// Loads a layout resource (resources/ui/NAME.ui) from the app's bundle; nothing when it is
// missing or does not parse.
GObjectPtr<GtkBuilder> loadLayout(const std::string& name);

// The object of the layout with that id when it is of the type, else nullptr. The builder keeps it.
template<typename T>
T* layoutObject(GtkBuilder* builder, const char* id, GType type)
{
    GObject* object = builder ? gtk_builder_get_object(builder, id) : nullptr;
    return object && G_TYPE_CHECK_INSTANCE_TYPE(object, type) ? reinterpret_cast<T*>(object) : nullptr;
}

// The same object with a reference of the caller's own, so it outlives the builder.
template<typename T>
GObjectPtr<T> retainLayoutObject(GtkBuilder* builder, const char* id, GType type)
{
    return GObjectPtr<T>::retain(layoutObject<T>(builder, id, type));
}

}  // namespace quorvilander::linux_host
