#pragma once

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

namespace quorvilander {

class ViewController;

// The app's screens made by class: the host registers a factory for each screen class (the
// controller with its view); `instantiateFromStoryboard<T>()` makes one, or gives nothing when the
// class is not registered, and the caller then does nothing further.
class Storyboard {
public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;

    static Storyboard& main();

    template<typename T>
    void registerFactory(std::function<std::shared_ptr<T>()> factory)
    {
        factories_[std::type_index(typeid(T))] = [factory = std::move(factory)] {
            return std::static_pointer_cast<ViewController>(factory());
        };
    }

    // Whether a factory for the class is registered (a screen the build has).
    template<typename T>
    bool canInstantiate() const
    {
        return factories_.contains(std::type_index(typeid(T)));
    }

    template<typename T>
    std::shared_ptr<T> instantiate() const
    {
        auto found = factories_.find(std::type_index(typeid(T)));
        if (found == factories_.end())
            return nullptr;
        return std::dynamic_pointer_cast<T>(found->second());
    }

    // The first screen of the app (the browser page).
    void setInitialFactory(Factory factory) { initial_ = std::move(factory); }
    std::shared_ptr<ViewController> instantiateInitialViewController() const { return initial_ ? initial_() : nullptr; }

    void clear()
    {
        factories_.clear();
        initial_ = nullptr;
    }

private:
    std::map<std::type_index, Factory> factories_;
    Factory initial_;
};

template<typename T>
std::shared_ptr<T> instantiateFromStoryboard()
{
    return Storyboard::main().instantiate<T>();
}

}  // namespace quorvilander
