#pragma once

#include <utility>

namespace talven::com {

// Owns one reference to an interface: adds one when it copies a pointer, releases it when it
// lets go.
template <typename T> class ComPtr {
public:
    ComPtr() = default;
    // Takes a new reference of its own to object.
    explicit ComPtr(T* object) : object_(object) {
        if (object_) {
            object_->AddRef();
        }
    }
    ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over a reference the caller already owns (a pointer received from a getter).
    static ComPtr adopt(T* object) {
        ComPtr owner;
        owner.object_ = object;
        return owner;
    }

    void reset() {
        if (T* old = std::exchange(object_, nullptr)) {
            old->Release();
        }
    }
    // Hands the reference over to the caller.
    T* detach() { return std::exchange(object_, nullptr); }
    // Slot for a getter to fill in; releases what is held first.
    T** put() {
        reset();
        return &object_;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

} // namespace talven::com
