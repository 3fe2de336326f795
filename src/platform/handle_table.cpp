/*
 * Names handle kinds for reports, keeps per-kind counts of open handles in a map ordered by
 * HandleKind, and hands out process-wide distinct handle values from one atomic counter.
 */
#include "platform/handle_table.hpp"

#include <atomic>

namespace zorvan::win {

std::string_view handle_kind_name(HandleKind kind) {
    switch (kind) {
        case HandleKind::File: return "files";
        case HandleKind::RegistryKey: return "registry keys";
        case HandleKind::DeviceInfoSet: return "device sets";
        case HandleKind::Token: return "tokens";
        case HandleKind::Pipe: return "pipes";
        case HandleKind::Event: return "events";
        case HandleKind::Process: return "processes";
        case HandleKind::CounterQuery: return "counter queries";
        case HandleKind::Counter: return "counters";
        case HandleKind::Thread: return "threads";
    }
    // Reached only for a value outside the enumerators.
    return "handles";
}

void OpenHandles::add(HandleKind kind, std::size_t count) {
    // Zero counts are skipped, so a kind with nothing open gets no entry and never shows in
    // text().
    if (count != 0) counts_[kind] += count;
}

void OpenHandles::add(const OpenHandles& other) {
    for (const auto& [kind, count] : other.counts_) add(kind, count);
}

std::size_t OpenHandles::count(HandleKind kind) const {
    auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
}

std::size_t OpenHandles::total() const {
    std::size_t n = 0;
    for (const auto& [kind, count] : counts_) n += count;
    return n;
}

std::string OpenHandles::text() const {
    std::string out;
    // The map iterates in HandleKind order, so {RegistryKey: 2, File: 1} prints as "files: 1,
    // registry keys: 2".
    for (const auto& [kind, count] : counts_) {
        if (!out.empty()) out += ", ";
        out += handle_kind_name(kind);
        out += ": ";
        out += std::to_string(count);
    }
    return out;
}

Handle new_handle_token() {
    // Counts up from well above 0 and far below the predefined registry keys (0x80000000 on),
    // which a process could not reach by opening handles.
    static std::atomic<Handle> next{0x1000};
    // Relaxed ordering suffices: fetch_add alone gives each caller a distinct value.
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace zorvan::win
