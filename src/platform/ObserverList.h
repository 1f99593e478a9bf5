#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/PageWebView.h"

namespace quorvilander {

// Handlers subscribed to one kind of change. Each subscription is an Observation that removes its
// handler when invalidated or destroyed, also after the list itself is gone. Main thread only.
template<typename... Args>
class ObserverList {
public:
    std::unique_ptr<Observation> add(std::function<void(Args...)> handler)
    {
        const std::uint64_t id = state_->nextId++;
        state_->handlers.emplace(id, std::move(handler));
        return std::make_unique<Subscription>(state_, id);
    }

    // A handler may end observations, or start new ones, while the list is notified; those
    // started now are first called at the next change.
    void notify(Args... args) const
    {
        const auto handlers = state_->handlers;
        for (const auto& [id, handler] : handlers) {
            if (state_->handlers.contains(id))
                handler(args...);
        }
    }

    std::size_t size() const { return state_->handlers.size(); }

private:
    struct State {
        std::uint64_t nextId = 0;
        std::map<std::uint64_t, std::function<void(Args...)>> handlers;
    };

    class Subscription final : public Observation {
    public:
        Subscription(const std::shared_ptr<State>& state, std::uint64_t id) : state_(state), id_(id) {}
        ~Subscription() override { invalidate(); }
        void invalidate() override
        {
            if (auto state = std::exchange(state_, {}).lock())
                state->handlers.erase(id_);
        }

    private:
        std::weak_ptr<State> state_;
        std::uint64_t id_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quorvilander
