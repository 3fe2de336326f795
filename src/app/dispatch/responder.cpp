#include "app/dispatch/responder.hpp"

#include <utility>

#include "base/json_writer.hpp"

namespace zorvan::app {

namespace {
std::string unanswered_json() {
    std::string json;
    base::append_json_string(json, kUnansweredText);
    return json;
}
}  // namespace

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        answer(false, unanswered_json());
        sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
}

Responder::~Responder() {
    if (sink_) answer(false, unanswered_json());
}

void Responder::answer(bool ok, std::string json) {
    if (!sink_) return;
    // Taken out first: the sink runs once even if it answers again from inside.
    ReplySink sink = std::exchange(sink_, nullptr);
    sink(ok, std::move(json));
}

}  // namespace zorvan::app
