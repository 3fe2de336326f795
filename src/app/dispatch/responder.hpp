#pragma once
// The one-shot answer of a page call. The host hands in a sink that carries the answer back to
// the page (resolve with a JSON value, or reject with one); the Responder makes sure the page
// hears exactly once: later answers are ignored, and a Responder dropped without an answer
// rejects the call so the page never waits forever. The sink may be called on any thread; a
// host that must answer on its own thread hops there inside the sink.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace zorvan::app {

// ok: the JSON text of the value to resolve with; !ok: the JSON text to reject with.
using ReplySink = std::function<void(bool ok, std::string json)>;

// The rejection text of a call that ended without an answer (a fault in the program).
inline constexpr std::string_view kUnansweredText = "command ended without an answer";

class Responder {
public:
    explicit Responder(ReplySink sink) : sink_(std::move(sink)) {}
    Responder(Responder&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
    Responder& operator=(Responder&& other) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void resolve(std::string json) { answer(true, std::move(json)); }
    void reject(std::string json) { answer(false, std::move(json)); }
    // True once answered (or moved from): nothing more will reach the page through it.
    bool answered() const { return !sink_; }

private:
    void answer(bool ok, std::string json);
    ReplySink sink_;
};

}  // namespace zorvan::app
