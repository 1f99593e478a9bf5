#include "screens/HistoryViewController.h"

#include "analytics/QuorvilanderAnalytics.h"
#include "platform/MainQueue.h"
#include "storage/SettingsManager.h"
#include "platform/Translation.h"

namespace quorvilander {

HistoryViewController::HistoryViewController(std::unique_ptr<HistoryView> view, FormatterFactory makeFormatter)
    : view_(std::move(view))
    , makeFormatter_(makeFormatter ? std::move(makeFormatter) : [] { return DayLabelFormatter(); })
{
}

HistoryViewController::~HistoryViewController()
{
    stopReading();
    // The table's widgets can outlive the screen for the length of an animation; they must not
    // ask a controller that is gone.
    view_->setDataSource(nullptr);
    view_->onSelectRow = nullptr;
}

void HistoryViewController::viewDidLoad()
{
    navigationItem().title = _(screenTitle.data());
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    navigationItem().rightBarButtonItem = BarButtonItem{
        .systemItem = BarButtonItem::SystemItem::trash,
        .action = [weakSelf] {
            if (auto self = weakSelf.lock())
                static_cast<HistoryViewController&>(*self).deleteHistory();
        },
    };
    view_->registerCellNib(DefaultHeaderTableViewCell::reuseIdentifier);
    view_->setDataSource(this);
    view_->onSelectRow = [this](IndexPath indexPath) { didSelectRowAt(indexPath); };
    reloadData();
    updateEmptyState();
}

void HistoryViewController::reloadData()
{
    stopReading();
    // The newest records are read at once, so the screen shows them as it opens; a longer history is
    // read on a worker thread and replaces them when it is all in.
    auto first = HistoryDayModel::read(SettingsManager::shared(), makeFormatter_(), firstPageRecords);
    model_.emplace(std::move(first.model));
    view_->reloadData();
    if (!first.complete)
        startReadingAll();
}

void HistoryViewController::startReadingAll()
{
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancelReading_ = cancel;
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    reader_ = std::thread([cancel, weakSelf, formatter = makeFormatter_()]() mutable {
        auto all = std::make_shared<HistoryDayModel::Reading>(
            HistoryDayModel::read(SettingsManager::shared(), formatter, std::nullopt, cancel.get()));
        if (!all->complete)
            return;
        mainQueue().async([cancel, weakSelf, all] {
            auto self = std::static_pointer_cast<HistoryViewController>(weakSelf.lock());
            // A reload or a deletion since then has made this reading out of date.
            if (!self || cancel->load())
                return;
            self->model_.emplace(std::move(all->model));
            self->view_->reloadData();
            self->updateEmptyState();
        });
    });
}

void HistoryViewController::stopReading()
{
    if (cancelReading_)
        cancelReading_->store(true);
    if (reader_.joinable())
        reader_.join();
    cancelReading_.reset();
}

void HistoryViewController::updateEmptyState()
{
    view_->setEmptyStateInFront(!model_ || model_->showsEmptyState());
}

std::size_t HistoryViewController::numberOfSections() const
{
    return model_ ? model_->sectionCount() : 0;
}

std::size_t HistoryViewController::numberOfRowsInSection(std::size_t section) const
{
    return model_ ? model_->rowCount(section) : 0;
}

void HistoryViewController::cellForRowAt(IndexPath indexPath, HistoryTableViewCell* cell) const
{
    if (!cell || !model_)
        return;
    // A row that no longer exists keeps whatever the cell showed.
    if (const auto record = model_->record(indexPath.section, indexPath.row)) {
        cell->setTitleText(record->title);
        cell->setUrlText(record->url);
    }
}

bool HistoryViewController::viewForHeaderInSection(std::size_t section, DefaultHeaderTableViewCell* header) const
{
    // A section that no longer exists has no header.
    if (!header || !model_ || section >= model_->sectionCount())
        return false;
    header->setTitleText(model_->sectionTitle(section));
    return true;
}

double HistoryViewController::heightForHeaderInSection(std::size_t) const
{
    return DefaultHeaderTableViewCell::height;
}

void HistoryViewController::didSelectRowAt(IndexPath indexPath)
{
    view_->deselectRow(indexPath, true);
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::tappedHistoryObject);
    const auto record = model_ ? model_->record(indexPath.section, indexPath.row) : std::nullopt;
    if (!record)
        return;
    // The delegate may load the page at once; the address is copied before anything else runs.
    const std::string url = record->url;
    if (auto target = delegate.lock())
        target->didSelectHistoryURL(url);
    // Closes the presentation this screen is in: the settings screen goes with it.
    dismissViewController(true);
}

void HistoryViewController::deleteHistory()
{
    QuorvilanderAnalytics::logEvent(AnalyticsEvent::clearedHistory);
    SettingsManager& settings = SettingsManager::shared();
    settings.userDefaults.setString(settings.historyKey, std::string_view());
    reloadData();
    updateEmptyState();
}

}  // namespace quorvilander
