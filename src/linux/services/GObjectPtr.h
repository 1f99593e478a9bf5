#pragma once

#include <glib-object.h>

#include <utility>

namespace quorvilander::linux_host {

// Owns one reference to a GObject. Adopts a reference it is given (`adopt`) or takes a new one
// (`retain`); drops it when destroyed.
template<typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr retain(T* object)
    {
        if (object)
            g_object_ref(object);
        return GObjectPtr(object);
    }
    GObjectPtr(const GObjectPtr& other) : object_(other.object_)
    {
        if (object_)
            g_object_ref(object_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectPtr()
    {
        if (object_)
            g_object_unref(object_);
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() { GObjectPtr().swapWith(*this); }

private:
    explicit GObjectPtr(T* object) : object_(object) {}
    void swapWith(GObjectPtr& other) { std::swap(object_, other.object_); }
    T* object_ = nullptr;
};

}  // namespace quorvilander::linux_host
