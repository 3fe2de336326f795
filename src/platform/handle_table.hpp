#pragma once
// Opaque handles as a backend hands them out: each names one object of one kind until it is
// closed. A call that expects one kind refuses a handle of another (or one already closed),
// and what is still open can be counted, so a test can assert that every handle was closed.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/win_core.hpp"

namespace zorvan::win {

// What a handle stands for; also the order in which open handles are reported.
enum class HandleKind : std::uint8_t {
    File,
    RegistryKey,
    DeviceInfoSet,
    Token,
    Pipe,
    Event,
    Process,
    CounterQuery,
    Counter,
    Thread,
};

// The plural name a report uses ("registry keys").
std::string_view handle_kind_name(HandleKind kind);

// Open handles counted by kind, summed over any number of tables.
class OpenHandles {
public:
    void add(HandleKind kind, std::size_t count = 1);
    void add(const OpenHandles& other);
    std::size_t count(HandleKind kind) const;
    std::size_t total() const;
    // "files: 1, registry keys: 2" in kind order; empty when nothing is open.
    std::string text() const;

private:
    std::map<HandleKind, std::size_t> counts_;
};

// A token no table of this process has given before, so a handle of one group never names an
// object of another. Never 0, kInvalidHandle, kCurrentThread or a predefined registry key.
Handle new_handle_token();

// The open handles of one group and the object each names. Not locked: the group guards it
// with its own lock. Closing a handle destroys its object.
template <class T = std::monostate>
class HandleTable {
public:
    struct Entry {
        HandleKind kind;
        T value;
    };

    Handle open(HandleKind kind, T value = T{}) {
        const Handle handle = new_handle_token();
        entries_.emplace(handle, Entry{kind, std::move(value)});
        return handle;
    }

    // The object an open handle of that kind names; null for any other handle.
    T* find(Handle handle, HandleKind kind) {
        Entry* e = entry(handle);
        return e != nullptr && e->kind == kind ? &e->value : nullptr;
    }
    const T* find(Handle handle, HandleKind kind) const {
        const Entry* e = entry(handle);
        return e != nullptr && e->kind == kind ? &e->value : nullptr;
    }

    // The entry of an open handle whatever its kind; null when the handle is not open.
    Entry* entry(Handle handle) {
        auto it = entries_.find(handle);
        return it == entries_.end() ? nullptr : &it->second;
    }
    const Entry* entry(Handle handle) const {
        auto it = entries_.find(handle);
        return it == entries_.end() ? nullptr : &it->second;
    }

    // Closes an open handle of that kind; false (nothing closed) for any other handle.
    bool close(Handle handle, HandleKind kind) {
        auto it = entries_.find(handle);
        if (it == entries_.end() || it->second.kind != kind) return false;
        entries_.erase(it);
        return true;
    }

    // Closes an open handle of any kind (CloseHandle on pipes, events and processes alike).
    bool close(Handle handle) { return entries_.erase(handle) != 0; }

    // Closes every handle whose entry matches (the counters of a closed query); returns how many.
    template <class Pred>
    std::size_t close_if(Pred matches) {
        return std::erase_if(entries_, [&](const auto& item) { return matches(item.second); });
    }

    OpenHandles open_handles() const {
        OpenHandles out;
        for (const auto& [handle, e] : entries_) out.add(e.kind);
        return out;
    }

    std::size_t size() const { return entries_.size(); }

private:
    std::map<Handle, Entry> entries_;
};

}  // namespace zorvan::win
