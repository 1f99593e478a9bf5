#pragma once

#include <functional>
#include <string_view>

#include "screens/SectionHeaderSource.h"
#include "ui/IndexPath.h"

namespace quorvilander {

// The settings screen's four switches, told apart by their tag.
enum class SettingsSwitchTag : int { reopenLastPage = 0, keepHistory = 1, faceTracking = 2, analytics = 3 };

// The settings screen as its controller sees it: a fixed table of two sections whose rows hold
// the four switches and the History, Tutorial, review and developer-page rows, plus the privacy
// policy control apart from the table. The view reports the user's actions through the callbacks.
class SettingsView {
public:
    virtual ~SettingsView() = default;

    // Makes the named cell layout available for the section headers.
    virtual void registerCellNib(std::string_view reuseIdentifier) = 0;
    // The section headers are asked from this source from now on; nullptr stops it asking.
    virtual void setHeaderSource(const SectionHeaderSource* source) = 0;
    // Sets a switch without sending its action. A switch the layout lacks is skipped.
    virtual void setSwitchOn(SettingsSwitchTag tag, bool on, bool animated) = 0;
    virtual void deselectRow(IndexPath indexPath, bool animated) = 0;

    // The user flipped a switch: its tag (any number a layout gives it) and its new state.
    std::function<void(int tag, bool isOn)> onSwitchValueChanged;
    // The user chose a row of the table.
    std::function<void(IndexPath)> onSelectRow;
    // The user chose the privacy policy.
    std::function<void()> onPrivacyTapped;
};

}  // namespace quorvilander
