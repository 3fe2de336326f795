#pragma once
// How long this program has seen a file stand unchanged, by its own monotonic clock.
//
// Whether a file that does not parse is still being written is a question of time: another
// program may pause mid-write for long. The file's change time cannot answer it: another
// machine's clock may have set it (a home folder on a network share), and a step of either clock
// moves it. So quiet is measured only between this program's own sightings: a file counts as
// having stood still for as long as this program has seen the same file (device, inode, size,
// change time) again and again, and not a moment longer.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "app/data_folder/data_folder.hpp"

namespace zorvan::app {

struct Sighting {
    std::uint64_t still_ns = 0;  // how long the file has been seen as it stands now; 0 the first time
    bool changed = false;        // it stood otherwise at the sighting before, not long ago
};

class QuietWatch {
public:
    // The file at `key` as it stands now (`stamp`) at `now_ns`; remembered for the next look.
    Sighting look(const std::string& key, const FileStamp& stamp, std::uint64_t now_ns);
    // The file at `key` no longer needs watching: it was set aside. (Only a file that does not
    // parse is looked at; one that parses later is not forgotten, and ages out among the
    // kWatchedFiles.)
    void forget(const std::string& key);

    // How many files are watched at most; the one seen least lately goes first.
    static constexpr std::size_t kWatchedFiles = 64;
    // A sighting of another stamp this recent tells that the file changed "moments ago".
    static constexpr std::uint64_t kRecentChangeNs = 60'000'000'000;

private:
    struct Seen {
        FileStamp stamp;
        std::uint64_t first_ns = 0;  // when it was first seen as `stamp`
        std::uint64_t last_ns = 0;   // when it was last seen at all
    };
    std::mutex mutex_;
    std::map<std::string, Seen> seen_;
};

// The program's one watch (leaked: a thread may still read at exit).
QuietWatch& quiet_watch();

}  // namespace zorvan::app
