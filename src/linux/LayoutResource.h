#pragma once

#include <gtk/gtk.h>

#include <string>

#include "linux/GObjectPtr.h"

namespace quorvilander::linux_host {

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

}  // namespace quorvilander::linux_host
