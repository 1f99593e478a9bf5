#pragma once

#include <adwaita.h>

#include <array>
#include <memory>
#include <set>
#include <string>

#include "linux/services/GObjectPtr.h"
#include "linux/services/SignalConnections.h"
#include "screens/SettingsView.h"

namespace quorvilander::linux_host {

// The settings on libadwaita preference rows (layout: SettingsViewController): an
// AdwPreferencesPage with one AdwPreferencesGroup per section, whose title is the section's
// header (as tall as the controller asks), AdwActionRows with a GtkSwitch suffix for the switches, and
// the privacy policy in a group of its own. Rows are told apart by their layout ids; a switch set
// by the controller does not report a change.
class GtkSettingsView final : public SettingsView {
public:
    // The view from its layout; nothing when the layout is missing or has no sections.
    static std::unique_ptr<GtkSettingsView> load();
    ~GtkSettingsView() override;
    GtkSettingsView(const GtkSettingsView&) = delete;
    GtkSettingsView& operator=(const GtkSettingsView&) = delete;

    GtkWidget* widget() const { return root_.get(); }
    // The switch with the tag, or nullptr when the layout lacks it.
    GtkSwitch* switchWithTag(SettingsSwitchTag tag) const;
    // The row at the position of the table, or nullptr.
    AdwActionRow* row(IndexPath indexPath) const;
    AdwActionRow* privacyRow() const { return privacyRow_.get(); }
    // The reader view's font, chosen from a list; written to the setting when chosen.
    AdwComboRow* readerFontRow() const { return readerFontRow_.get(); }
    // The box that shows the section's header, or nullptr when it has none.
    GtkWidget* sectionHeader(std::size_t section) const;

    void registerCellNib(std::string_view reuseIdentifier) override;
    void setHeaderSource(const SectionHeaderSource* source) override;
    void setSwitchOn(SettingsSwitchTag tag, bool on, bool animated) override;
    void deselectRow(IndexPath indexPath, bool animated) override;

    static constexpr std::size_t sectionCount = 2;

private:
    struct Switch {
        GObjectPtr<GtkSwitch> control;
        // Blocked while the view sets the switch itself.
        gulong handler = 0;
    };
    struct Row {
        IndexPath indexPath;
        GObjectPtr<AdwActionRow> row;
    };

    explicit GtkSettingsView(GtkBuilder* builder);
    void showHeaders();
    void connectReaderFontRow(GtkBuilder* builder);

    GObjectPtr<GtkWidget> root_;
    std::array<GObjectPtr<AdwPreferencesGroup>, sectionCount> sections_;
    std::array<Switch, 4> switches_;
    std::vector<Row> rows_;
    GObjectPtr<AdwActionRow> privacyRow_;
    GObjectPtr<AdwComboRow> readerFontRow_;
    const SectionHeaderSource* headerSource_ = nullptr;
    std::set<std::string, std::less<>> registeredCells_;
    // Last, so that the handlers go first.
    SignalConnections signals_;
};

}  // namespace quorvilander::linux_host
