/*
 * Remembers per key, under one mutex, the stamp a file last had and when this program first and
 * last saw it so, and reports how long that stamp has held unchanged.
 */
#include "app/data_folder/quiet_watch.hpp"

#include <algorithm>

namespace zorvan::app {

Sighting QuietWatch::look(const std::string& key, const FileStamp& stamp, std::uint64_t now_ns) {
    std::lock_guard lock(mutex_);
    auto it = seen_.find(key);
    if (it == seen_.end()) {
        // At kWatchedFiles entries, the one with the oldest last sighting is dropped, found by a
        // linear scan, before the new key goes in.
        if (seen_.size() >= kWatchedFiles) {
            const auto stalest = std::min_element(seen_.begin(), seen_.end(), [](const auto& a, const auto& b) {
                return a.second.last_ns < b.second.last_ns;
            });
            seen_.erase(stalest);
        }
        seen_.emplace(key, Seen{stamp, now_ns, now_ns});
        return {};
    }
    Seen& seen = it->second;
    // A clock that went back (another clock's readings) restarts the count rather than inventing
    // quiet that was never seen.
    const bool backwards = now_ns < seen.last_ns;
    if (seen.stamp != stamp || backwards) {
        // A changed stamp seen 30 s after the last sighting (under 60 s) reports changed; a
        // backward clock never does, and both restart the count at zero.
        const bool recent = !backwards && now_ns - seen.last_ns < kRecentChangeNs && seen.stamp != stamp;
        seen = Seen{stamp, now_ns, now_ns};
        return {0, recent};
    }
    seen.last_ns = now_ns;
    return {now_ns - seen.first_ns, false};
}

void QuietWatch::forget(const std::string& key) {
    std::lock_guard lock(mutex_);
    seen_.erase(key);
}

QuietWatch& quiet_watch() {
    static auto* watch = new QuietWatch;
    return *watch;
}

}  // namespace zorvan::app
