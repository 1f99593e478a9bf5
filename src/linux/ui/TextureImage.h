#pragma once

#include <gdk/gdk.h>

#include "linux/services/GObjectPtr.h"
#include "platform/Image.h"

namespace quorvilander::linux_host {

// A picture made by GTK, kept as a texture that any GTK picture widget can draw. The texture can
// be replaced by a better one made later (a page's own picture from the web engine, which comes
// a moment after it was asked for); widgets that draw `paintable()` are told and redraw.
class TextureImage final : public Image {
public:
    explicit TextureImage(GObjectPtr<GdkTexture> texture);

    int pixelWidth() const override { return texture() ? gdk_texture_get_width(texture()) : 0; }
    int pixelHeight() const override { return texture() ? gdk_texture_get_height(texture()) : 0; }
    // The texture drawn now.
    GdkTexture* texture() const;
    // Draws the texture of the moment; invalidated when it is replaced.
    GdkPaintable* paintable() const { return paintable_.get(); }
    // Replaces the texture; an empty one is ignored.
    void replaceTexture(GObjectPtr<GdkTexture> texture);

    // The texture behind an image the host made; nullptr for any other image.
    static GdkTexture* textureOf(const Image* image)
    {
        auto* textureImage = dynamic_cast<const TextureImage*>(image);
        return textureImage ? textureImage->texture() : nullptr;
    }
    // The paintable of an image the host made; nullptr for any other image.
    static GdkPaintable* paintableOf(const Image* image)
    {
        auto* textureImage = dynamic_cast<const TextureImage*>(image);
        return textureImage ? textureImage->paintable() : nullptr;
    }

private:
    GObjectPtr<GdkPaintable> paintable_;
};

}  // namespace quorvilander::linux_host
