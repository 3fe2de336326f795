#pragma once
// A mutex around a value that becomes poisoned when a guard is released while an exception
// unwinds through its scope (a task failed while holding it). Later lockers still get the
// value, and are told the lock is poisoned so they can refuse to trust it.
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace zorvan::base {

template <class T>
class PoisonMutex {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              lock_(std::move(other.lock_)),
              poisoned_(other.poisoned_),
              exceptions_(other.exceptions_) {}
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
        }

        // Whether the lock was already poisoned when this guard took it.
        bool poisoned() const { return poisoned_; }
        T& operator*() { return owner_->value_; }
        T* operator->() { return &owner_->value_; }
        const T& operator*() const { return owner_->value_; }
        const T* operator->() const { return &owner_->value_; }

    private:
        friend class PoisonMutex;
        explicit Guard(PoisonMutex& owner)
            : owner_(&owner),
              lock_(owner.mutex_),
              poisoned_(owner.poisoned_),
              exceptions_(std::uncaught_exceptions()) {}

        PoisonMutex* owner_;
        std::unique_lock<std::mutex> lock_;
        bool poisoned_;
        int exceptions_;
    };

    PoisonMutex() = default;
    explicit PoisonMutex(T value) : value_(std::move(value)) {}
    PoisonMutex(const PoisonMutex&) = delete;
    PoisonMutex& operator=(const PoisonMutex&) = delete;

    // Always locks; check Guard::poisoned().
    Guard lock() { return Guard(*this); }

    // Locks, or answers none (and releases the lock) when it is poisoned.
    std::optional<Guard> lock_unpoisoned() {
        Guard g(*this);
        if (g.poisoned()) return std::nullopt;
        return std::optional<Guard>(std::move(g));
    }

    bool is_poisoned() {
        std::lock_guard<std::mutex> l(mutex_);
        return poisoned_;
    }

private:
    std::mutex mutex_;
    T value_{};
    bool poisoned_ = false;
};

}  // namespace zorvan::base
