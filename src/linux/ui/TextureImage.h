#pragma once

#include <gdk/gdk.h>

#include "linux/services/GObjectPtr.h"
#include "platform/Image.h"

namespace quorvilander::linux_host {

// A picture made by GTK, kept as a texture that any GTK picture widget can draw.
class TextureImage final : public Image {
public:
    explicit TextureImage(GObjectPtr<GdkTexture> texture) : texture_(std::move(texture)) {}

    int pixelWidth() const override { return gdk_texture_get_width(texture_.get()); }
    int pixelHeight() const override { return gdk_texture_get_height(texture_.get()); }
    GdkTexture* texture() const { return texture_.get(); }

    // The texture behind an image the host made; nullptr for any other image.
    static GdkTexture* textureOf(const Image* image)
    {
        auto* textureImage = dynamic_cast<const TextureImage*>(image);
        return textureImage ? textureImage->texture() : nullptr;
    }

private:
    GObjectPtr<GdkTexture> texture_;
};

}  // namespace quorvilander::linux_host
