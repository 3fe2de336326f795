#include "host/page_restarts.hpp"

namespace zorvan::host {

PageRestarts::Decision PageRestarts::on_end(Clock::time_point at) {
    // An end exactly one window before this one is no longer within it.
    while (!ends_.empty() && at - ends_.front() >= kWindow) ends_.pop_front();
    ends_.push_back(at);
    return ends_.size() >= kMostEnds ? Decision::GiveUp : Decision::Reload;
}

}  // namespace zorvan::host
