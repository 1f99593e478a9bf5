#pragma once

#include <atomic>

namespace quorvilander {

// Lets tests and tools make a class's `shared()` answer with an instance of their own for the
// life of a scope. One slot per class; safe to read from any thread.
template<typename T>
class SharedReplacement {
public:
    // The instance in place now, or nullptr when `shared()` should give the process's own.
    static T* current() { return slot().load(); }

    class Scope {
    public:
        explicit Scope(T& replacement)
            : previous_(slot().exchange(&replacement))
        {
        }
        ~Scope() { slot().store(previous_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        T* previous_;
    };

private:
    static std::atomic<T*>& slot()
    {
        static std::atomic<T*> instance{nullptr};
        return instance;
    }
};

}  // namespace quorvilander
