#include "linux/screens/GtkSettingsView.h"

#include "linux/ui/LayoutResource.h"
#include "platform/Translation.h"
#include "linux/webkit/ReaderArticle.h"
#include "storage/SettingsManager.h"
#include "screens/DefaultHeaderTableViewCell.h"

namespace quorvilander::linux_host {
namespace {

// The layout's outlets: the switch of each tag, the table's rows and their places.
constexpr std::array<const char*, 4> switchIds{"reopenLastPageSwitch", "keepHistorySwitch", "faceTrackingSwitch",
                                              "analyticsSwitch"};
constexpr std::array<const char*, GtkSettingsView::sectionCount> sectionIds{"navigationSection", "appSection"};
struct RowPlace {
    const char* id;
    IndexPath indexPath;
};
constexpr std::array<RowPlace, 8> rowPlaces{{
    {"reopenLastPageRow", {0, 0}},
    {"keepHistoryRow", {0, 1}},
    {"historyRow", {0, 2}},
    {"faceTrackingRow", {1, 0}},
    {"analyticsRow", {1, 1}},
    {"tutorialRow", {1, 2}},
    {"reviewRow", {1, 3}},
    {"developerPageRow", {1, 4}},
}};

// A section's header is its preference group's title: libadwaita draws it as the group's heading
// and labels the group's list with it for screen readers.
class GroupTitleCell final : public DefaultHeaderTableViewCell {
public:
    explicit GroupTitleCell(AdwPreferencesGroup* group) : group_(group) {}
    void setTitleText(const std::string& text) override
    {
        g_autofree char* escaped = g_markup_escape_text(text.c_str(), -1);
        adw_preferences_group_set_title(group_, escaped);
    }

private:
    AdwPreferencesGroup* group_;
};

// The box libadwaita draws a group's title in (style class "header"), or nullptr.
GtkWidget* groupHeader(AdwPreferencesGroup* group)
{
    GtkWidget* box = gtk_widget_get_first_child(GTK_WIDGET(group));
    for (GtkWidget* child = box ? gtk_widget_get_first_child(box) : nullptr; child; child = gtk_widget_get_next_sibling(child))
        if (gtk_widget_has_css_class(child, "header"))
            return child;
    return nullptr;
}

}  // namespace

std::unique_ptr<GtkSettingsView> GtkSettingsView::load()
{
    auto builder = loadLayout("SettingsViewController");
    if (!builder)
        return nullptr;
    std::unique_ptr<GtkSettingsView> view(new GtkSettingsView(builder.get()));
    if (!view->root_ || !view->sections_[0] || !view->sections_[1])
        return nullptr;
    return view;
}

GtkSettingsView::GtkSettingsView(GtkBuilder* builder)
    : root_(retainLayoutObject<GtkWidget>(builder, "SettingsViewController", ADW_TYPE_PREFERENCES_PAGE))
    , privacyRow_(retainLayoutObject<AdwActionRow>(builder, "privacyRow", ADW_TYPE_ACTION_ROW))
{
    for (std::size_t section = 0; section < sectionCount; ++section)
        sections_[section] = retainLayoutObject<AdwPreferencesGroup>(builder, sectionIds[section], ADW_TYPE_PREFERENCES_GROUP);
    // The privacy policy's group has no title for libadwaita to name its list by; a screen reader
    // still announces the list when it enters it.
    if (GtkWidget* list = privacyRow_ ? gtk_widget_get_parent(GTK_WIDGET(privacyRow_.get())) : nullptr)
        gtk_accessible_update_property(GTK_ACCESSIBLE(list), GTK_ACCESSIBLE_PROPERTY_LABEL, _("Privacy"), -1);

    for (std::size_t tag = 0; tag < switches_.size(); ++tag) {
        Switch& entry = switches_[tag];
        entry.control = retainLayoutObject<GtkSwitch>(builder, switchIds[tag], GTK_TYPE_SWITCH);
        if (!entry.control)
            continue;
        g_object_set_data(G_OBJECT(entry.control.get()), "quorvilander-tag", GINT_TO_POINTER(static_cast<int>(tag)));
        entry.handler = signals_.connect(entry.control.get(), "notify::active", G_CALLBACK(+[](GtkSwitch* control, GParamSpec*, gpointer data) {
            auto* self = static_cast<GtkSettingsView*>(data);
            const int tag = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(control), "quorvilander-tag"));
            // A copy runs: the controller may replace the callbacks while it answers.
            if (auto action = self->onSwitchValueChanged)
                action(tag, gtk_switch_get_active(control));
        }), this);
    }

    for (const RowPlace& place : rowPlaces) {
        auto row = retainLayoutObject<AdwActionRow>(builder, place.id, ADW_TYPE_ACTION_ROW);
        if (!row)
            continue;
        rows_.push_back(Row{place.indexPath, std::move(row)});
    }
    for (Row& entry : rows_) {
        signals_.connect(entry.row.get(), "activated", G_CALLBACK(+[](AdwActionRow* row, gpointer data) {
            auto* self = static_cast<GtkSettingsView*>(data);
            for (const Row& candidate : self->rows_) {
                if (candidate.row.get() != row)
                    continue;
                if (auto action = self->onSelectRow)
                    action(candidate.indexPath);
                return;
            }
        }), this);
    }
    connectReaderFontRow(builder);
    if (privacyRow_) {
        signals_.connect(privacyRow_.get(), "activated", G_CALLBACK(+[](AdwActionRow*, gpointer data) {
            if (auto action = static_cast<GtkSettingsView*>(data)->onPrivacyTapped)
                action();
        }), this);
    }
}

// The widgets can outlive this object (a screen sliding away); its connections end with it.
GtkSettingsView::~GtkSettingsView() = default;

GtkSwitch* GtkSettingsView::switchWithTag(SettingsSwitchTag tag) const
{
    const auto index = static_cast<std::size_t>(tag);
    return index < switches_.size() ? switches_[index].control.get() : nullptr;
}

AdwActionRow* GtkSettingsView::row(IndexPath indexPath) const
{
    for (const Row& entry : rows_)
        if (entry.indexPath == indexPath)
            return entry.row.get();
    return nullptr;
}

GtkWidget* GtkSettingsView::sectionHeader(std::size_t section) const
{
    if (section >= sectionCount || !*adw_preferences_group_get_title(sections_[section].get()))
        return nullptr;
    return groupHeader(sections_[section].get());
}

void GtkSettingsView::registerCellNib(std::string_view reuseIdentifier)
{
    registeredCells_.emplace(reuseIdentifier);
    showHeaders();
}

void GtkSettingsView::setHeaderSource(const SectionHeaderSource* source)
{
    headerSource_ = source;
    showHeaders();
}

void GtkSettingsView::showHeaders()
{
    if (!headerSource_ || !registeredCells_.contains(DefaultHeaderTableViewCell::reuseIdentifier))
        return;
    for (std::size_t section = 0; section < sectionCount; ++section) {
        AdwPreferencesGroup* group = sections_[section].get();
        GroupTitleCell cell(group);
        if (!headerSource_->viewForHeaderInSection(section, &cell)) {
            adw_preferences_group_set_title(group, "");
            continue;
        }
        if (GtkWidget* header = groupHeader(group))
            gtk_widget_set_size_request(header, -1, static_cast<int>(headerSource_->heightForHeaderInSection(section)));
    }
}

void GtkSettingsView::setSwitchOn(SettingsSwitchTag tag, bool on, bool)
{
    const auto index = static_cast<std::size_t>(tag);
    if (index >= switches_.size() || !switches_[index].control)
        return;
    Switch& entry = switches_[index];
    g_signal_handler_block(entry.control.get(), entry.handler);
    gtk_switch_set_active(entry.control.get(), on);
    g_signal_handler_unblock(entry.control.get(), entry.handler);
}

void GtkSettingsView::deselectRow(IndexPath, bool)
{
    // Nothing to undo: the preference rows' lists never keep a selection.
}

namespace {
// The combo row's list of fonts, inside its popover, is named after the row.
void nameFontList(GtkWidget* widget)
{
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_LIST_VIEW(child))
            gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL, _("Font"), -1);
        nameFontList(child);
    }
}
}  // namespace

// The row lists the fonts in the order of ReaderFont; a choice is written to the setting at once,
// and a reader view on screen (under the settings) takes it.
void GtkSettingsView::connectReaderFontRow(GtkBuilder* builder)
{
    readerFontRow_ = retainLayoutObject<AdwComboRow>(builder, "readerFontRow", ADW_TYPE_COMBO_ROW);
    if (!readerFontRow_)
        return;
    nameFontList(GTK_WIDGET(readerFontRow_.get()));
    // The row and its list show each font by name, and read that name to a screen reader.
    GtkListItemFactory* items = gtk_signal_list_item_factory_new();
    g_signal_connect(items, "setup", G_CALLBACK(+[](GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
        GtkWidget* label = gtk_label_new(nullptr);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        // The list's row may take the label after it was bound: it is named when it does.
        g_signal_connect(label, "notify::parent", G_CALLBACK(+[](GtkWidget* label, GParamSpec*, gpointer) {
            if (GtkWidget* row = gtk_widget_get_parent(label))
                gtk_accessible_update_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                               gtk_label_get_label(GTK_LABEL(label)), -1);
        }), nullptr);
        gtk_list_item_set_child(item, label);
    }), nullptr);
    g_signal_connect(items, "bind", G_CALLBACK(+[](GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
        GtkWidget* label = gtk_list_item_get_child(item);
        const char* text = gtk_string_object_get_string(GTK_STRING_OBJECT(gtk_list_item_get_item(item)));
        gtk_label_set_label(GTK_LABEL(label), text);
        if (GtkWidget* row = gtk_widget_get_parent(label))
            gtk_accessible_update_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_LABEL, text, -1);
    }), nullptr);
    adw_combo_row_set_factory(readerFontRow_.get(), items);
    g_object_unref(items);
    SettingsManager& settings = SettingsManager::shared();
    const ReaderFont font = readerFontNamed(settings.userDefaults.stringForKey(settings.readerFontKey).value_or(""));
    adw_combo_row_set_selected(readerFontRow_.get(), static_cast<guint>(font));
    signals_.connect(readerFontRow_.get(), "notify::selected", G_CALLBACK(+[](AdwComboRow* row, GParamSpec*, gpointer) {
        const guint selected = adw_combo_row_get_selected(row);
        if (selected > static_cast<guint>(ReaderFont::openDyslexic))
            return;
        SettingsManager& settings = SettingsManager::shared();
        settings.setReaderFont(readerFontName(static_cast<ReaderFont>(selected)));
    }), nullptr);
}

}  // namespace quorvilander::linux_host
