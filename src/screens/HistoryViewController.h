#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <memory>
#include <optional>
#include <string_view>

#include "browser/HistoryViewControllerDelegate.h"
#include "screens/DayLabelFormatter.h"
#include "screens/HistoryDayModel.h"
#include "screens/HistoryView.h"
#include "ui/ViewController.h"
#include "platform/Translation.h"

namespace quorvilander {

// The stored history by day: one section per day label, newest day first, the visits of each day
// newest first. Choosing a row hands its address to the delegate (the browser page) and closes the
// whole settings presentation; the trash button clears the history at once, without a question.
// The day model is built once per reload, from the stored text, and every table request is
// answered from it. Main thread only.
class HistoryViewController final : public ViewController, public HistoryViewDataSource {
public:
    static constexpr std::string_view screenTitle = N_("History");

    // Makes the formatter of the day labels at each reload; the default follows the user's locale
    // and the device's time zone as they are at that moment.
    using FormatterFactory = std::function<DayLabelFormatter()>;

    explicit HistoryViewController(std::unique_ptr<HistoryView> view, FormatterFactory makeFormatter = {});
    ~HistoryViewController() override;

    void viewDidLoad() override;

    // The user chose a row (the view's selection).
    void didSelectRowAt(IndexPath indexPath);
    // The trash button's action.
    void deleteHistory();
    // Builds the day model anew from the stored history and has the table ask for everything again:
    // at once from the newest `firstPageRecords` records, and when there are more, again from all
    // of them once a worker thread has read them (the table then asks again).
    void reloadData();
    // Shows the empty state in front exactly when there is no day to show.
    void updateEmptyState();

    std::size_t numberOfSections() const override;
    std::size_t numberOfRowsInSection(std::size_t section) const override;
    void cellForRowAt(IndexPath indexPath, HistoryTableViewCell* cell) const override;
    bool viewForHeaderInSection(std::size_t section, DefaultHeaderTableViewCell* header) const override;
    double heightForHeaderInSection(std::size_t section) const override;

    HistoryView& view() { return *view_; }
    // The model of the last reload; nothing before the first.
    const std::optional<HistoryDayModel>& model() const { return model_; }

    std::weak_ptr<HistoryViewControllerDelegate> delegate;
    // As many rows as a tall screen shows many times over; reading them takes milliseconds.
    std::size_t firstPageRecords = 500;

private:
    void startReadingAll();
    // Cancels a reading in progress and waits for its thread.
    void stopReading();

    std::unique_ptr<HistoryView> view_;
    FormatterFactory makeFormatter_;
    std::optional<HistoryDayModel> model_;
    std::shared_ptr<std::atomic<bool>> cancelReading_;
    std::thread reader_;
};

}  // namespace quorvilander
