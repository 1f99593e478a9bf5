#include "linux/ui/SoftwareRendering.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <array>
#include <string_view>

namespace quorvilander::linux_host {
namespace {

// Whether the display's OpenGL is drawn by the processor. No OpenGL at all is not: GTK then
// chooses its processor renderer by itself.
bool openGLIsSoftware(GdkDisplay* display)
{
    GError* error = nullptr;
    GdkGLContext* context = gdk_display_create_gl_context(display, &error);
    bool software = false;
    if (context && gdk_gl_context_realize(context, &error)) {
        gdk_gl_context_make_current(context);
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string_view renderer = name ? name : "";
        static constexpr std::array<std::string_view, 3> softwareRenderers{"llvmpipe", "softpipe", "swrast"};
        for (std::string_view known : softwareRenderers)
            software = software || renderer.find(known) != std::string_view::npos;
        gdk_gl_context_clear_current();
    }
    g_clear_error(&error);
    g_clear_object(&context);
    return software;
}

}  // namespace

void chooseRendererForThisMachine()
{
    if (g_getenv("GSK_RENDERER"))
        return;
    GdkDisplay* display = gdk_display_get_default();
    if (display && openGLIsSoftware(display))
        g_setenv("GSK_RENDERER", "cairo", TRUE);
}

}  // namespace quorvilander::linux_host
