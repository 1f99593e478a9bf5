#include "linux/screens/FontOptionsPanel.h"

#include <cmath>

#include "browser/FontSizeManager.h"
#include "linux/ui/LayoutResource.h"

namespace quorvilander::linux_host {

FontOptionsPanel::FontOptionsPanel()
{
    auto layout = loadLayout("FontOptionsView");
    root_ = GObjectPtr<GtkWidget>::retain(layoutObject<GtkWidget>(layout.get(), "FontOptionsView", GTK_TYPE_WIDGET));
    slider_ = layoutObject<GtkRange>(layout.get(), "valuesSlider", GTK_TYPE_RANGE);
    fontOptionsView_ = std::make_unique<FontOptionsView>(static_cast<FontOptionsSlider&>(*this), impactFeedback_);
    valueChangedHandler_ = signals_.connect(slider_, "value-changed", G_CALLBACK(onValueChanged), this);
}

void FontOptionsPanel::setValue(double value, SliderAnimation)
{
    if (valueChangedHandler_)
        g_signal_handler_block(slider_, valueChangedHandler_);
    gtk_range_set_value(slider_, value);
    if (valueChangedHandler_)
        g_signal_handler_unblock(slider_, valueChangedHandler_);
    // The value in words. GTK 4.8 keeps the value text to itself on AT-SPI (the bus carries the
    // number only), so the description says it too.
    const std::string words =
        FontOptionsView::valueText(static_cast<int>(std::lround(value)), FontSizeManager::shared().defaultOffset());
    gtk_accessible_update_property(GTK_ACCESSIBLE(slider_), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, words.c_str(),
                                   GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, words.c_str(), -1);
}

void FontOptionsPanel::setLowerEnd(double value)
{
    // A value below the new end is pulled up to it: that is not the user's move.
    if (valueChangedHandler_)
        g_signal_handler_block(slider_, valueChangedHandler_);
    gtk_adjustment_set_lower(gtk_range_get_adjustment(slider_), value);
    if (valueChangedHandler_)
        g_signal_handler_unblock(slider_, valueChangedHandler_);
}

void FontOptionsPanel::onValueChanged(GtkRange* range, gpointer data)
{
    static_cast<FontOptionsPanel*>(data)->fontOptionsView_->sliderValueChanged(gtk_range_get_value(range));
}

}  // namespace quorvilander::linux_host
