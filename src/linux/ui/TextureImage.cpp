/*
 * Backs TextureImage with a private paintable type that holds one texture reference and passes
 * drawing and size on to it. The image keeps one paintable for its whole life. Replacing the
 * texture swaps the reference inside that paintable, so widgets already drawing it are told to
 * redraw, and to measure again only when the dimensions differ. With no texture the paintable
 * draws nothing and reports a size of 0 by 0.
 */
#include "linux/ui/TextureImage.h"

namespace quorvilander::linux_host {
namespace {

// A paintable that draws one texture at a time and tells its users when that texture changes.
struct _QvReplaceableTexture {
    GObject parent_instance;
    // An owned reference or nullptr; released in dispose.
    GdkTexture* texture;
};

void qv_replaceable_texture_paintable_init(GdkPaintableInterface* iface);

G_DECLARE_FINAL_TYPE(QvReplaceableTexture, qv_replaceable_texture, QV, REPLACEABLE_TEXTURE, GObject)
G_DEFINE_FINAL_TYPE_WITH_CODE(QvReplaceableTexture, qv_replaceable_texture, G_TYPE_OBJECT,
                              G_IMPLEMENT_INTERFACE(GDK_TYPE_PAINTABLE, qv_replaceable_texture_paintable_init))

void qv_replaceable_texture_snapshot(GdkPaintable* paintable, GdkSnapshot* snapshot, double width, double height)
{
    if (GdkTexture* texture = QV_REPLACEABLE_TEXTURE(paintable)->texture)
        gdk_paintable_snapshot(GDK_PAINTABLE(texture), snapshot, width, height);
}

GdkPaintable* qv_replaceable_texture_get_current_image(GdkPaintable* paintable)
{
    GdkTexture* texture = QV_REPLACEABLE_TEXTURE(paintable)->texture;
    // get_current_image hands a new reference to the caller, so the texture is referenced here;
    // with none, an empty 0 by 0 paintable is returned.
    return texture ? GDK_PAINTABLE(g_object_ref(texture)) : gdk_paintable_new_empty(0, 0);
}

int qv_replaceable_texture_get_intrinsic_width(GdkPaintable* paintable)
{
    GdkTexture* texture = QV_REPLACEABLE_TEXTURE(paintable)->texture;
    return texture ? gdk_texture_get_width(texture) : 0;
}

int qv_replaceable_texture_get_intrinsic_height(GdkPaintable* paintable)
{
    GdkTexture* texture = QV_REPLACEABLE_TEXTURE(paintable)->texture;
    return texture ? gdk_texture_get_height(texture) : 0;
}

void qv_replaceable_texture_paintable_init(GdkPaintableInterface* iface)
{
    iface->snapshot = qv_replaceable_texture_snapshot;
    iface->get_current_image = qv_replaceable_texture_get_current_image;
    iface->get_intrinsic_width = qv_replaceable_texture_get_intrinsic_width;
    iface->get_intrinsic_height = qv_replaceable_texture_get_intrinsic_height;
}

void qv_replaceable_texture_dispose(GObject* object)
{
    // Dispose can run more than once; g_clear_object leaves nullptr, so a second run releases
    // nothing.
    g_clear_object(&QV_REPLACEABLE_TEXTURE(object)->texture);
    G_OBJECT_CLASS(qv_replaceable_texture_parent_class)->dispose(object);
}

void qv_replaceable_texture_class_init(QvReplaceableTextureClass* klass)
{
    G_OBJECT_CLASS(klass)->dispose = qv_replaceable_texture_dispose;
}

void qv_replaceable_texture_init(QvReplaceableTexture* self)
{
    self->texture = nullptr;
}

}  // namespace

TextureImage::TextureImage(GObjectPtr<GdkTexture> texture)
    : paintable_(GObjectPtr<GdkPaintable>::adopt(GDK_PAINTABLE(g_object_new(qv_replaceable_texture_get_type(), nullptr))))
{
    // The paintable takes a reference of its own, apart from the one `texture` holds.
    QV_REPLACEABLE_TEXTURE(paintable_.get())->texture = texture ? GDK_TEXTURE(g_object_ref(texture.get())) : nullptr;
}

GdkTexture* TextureImage::texture() const
{
    return QV_REPLACEABLE_TEXTURE(paintable_.get())->texture;
}

void TextureImage::replaceTexture(GObjectPtr<GdkTexture> texture)
{
    // An empty texture keeps the current one, so this path never takes a texture back to none.
    if (!texture)
        return;
    auto* self = QV_REPLACEABLE_TEXTURE(paintable_.get());
    // Measured before the swap, because the old texture may be released by it.
    const bool sameSize = self->texture && gdk_texture_get_width(self->texture) == gdk_texture_get_width(texture.get()) &&
                          gdk_texture_get_height(self->texture) == gdk_texture_get_height(texture.get());
    // g_set_object references the new texture before releasing the old one, so passing the texture
    // already held does no harm.
    g_set_object(&self->texture, texture.get());
    // A 64 by 64 texture replaced by one of 128 by 128 invalidates size and contents; one of the
    // same size invalidates contents only.
    if (!sameSize)
        gdk_paintable_invalidate_size(paintable_.get());
    gdk_paintable_invalidate_contents(paintable_.get());
}

}  // namespace quorvilander::linux_host
