#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/AnalyticsClient.h"
#include "platform/CameraAccess.h"
#include "platform/UrlOpener.h"
#include "storage/InMemoryPreferencesStore.h"

namespace quorvilander::testing {

// One ordered record of what a screen did, written by several fakes from any thread: preference
// writes ("set KEY=VALUE"), events ("event NAME"), and whatever the test's own fakes add.
class StepJournal {
public:
    void add(std::string step);
    std::vector<std::string> steps() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> steps_;
};

// A store in memory that writes each write to the journal ("set KEY=true", "set KEY=\"text\"")
// and remembers the thread that made it.
class JournalingPreferencesStore final : public InMemoryPreferencesStore {
public:
    explicit JournalingPreferencesStore(StepJournal& journal) : journal_(journal) {}
    // The thread of the last write of the key; a default id when it was never written.
    std::thread::id writerOf(const std::string& key) const;

protected:
    void persist(const std::string& key, const PreferenceValue& value) override;
    void persistAppend(const std::string& key, std::string_view suffix) override;

private:
    StepJournal& journal_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::thread::id>> writers_;
};

// An analytics client that writes "event NAME" to the journal.
class JournalingAnalyticsClient final : public AnalyticsClient {
public:
    explicit JournalingAnalyticsClient(StepJournal& journal) : journal_(journal) {}
    void configure() override {}
    void logEvent(const std::string& name, const std::optional<AnalyticsParameters>& parameters) override;
    void setUserProperty(const std::string&, const std::string&) override {}
    void discardUnsent() override;

private:
    StepJournal& journal_;
};

// Camera permission as the test sets it. A request writes "camera request" and waits until the
// test answers it.
class FakeCameraAccess final : public CameraAccess {
public:
    explicit FakeCameraAccess(StepJournal& journal) : journal_(journal) {}
    CameraAuthorization authorizationStatus() override { return status; }
    void requestAccess(std::function<void(bool granted)> completion) override;
    bool isCameraPresent() override { return cameraPresent; }

    // Answers the pending requests on a thread of their own, as the platform may, and waits for it.
    void answerOnAnotherThread(bool granted);
    std::size_t pendingRequests() const;

    CameraAuthorization status = CameraAuthorization::notDetermined;
    bool cameraPresent = true;

private:
    StepJournal& journal_;
    mutable std::mutex mutex_;
    std::vector<std::function<void(bool)>> pending_;
};

// Writes "open URI" to the journal.
class JournalingUrlOpener final : public UrlOpener {
public:
    explicit JournalingUrlOpener(StepJournal& journal) : journal_(journal) {}
    void open(const std::string& uri) override { journal_.add("open " + uri); }
    // Addresses of these schemes ("appstream") have nothing on the system to open them.
    bool canOpen(const std::string& uri) const override
    {
        for (const std::string& scheme : unhandledSchemes)
            if (uri.starts_with(scheme + ":"))
                return false;
        return true;
    }
    std::vector<std::string> unhandledSchemes;

private:
    StepJournal& journal_;
};

}  // namespace quorvilander::testing
