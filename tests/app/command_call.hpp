#pragma once
// Calling a command as the host does: through the dispatcher's handler, waiting for its one
// answer.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/dispatch/dispatcher.hpp"
#include "app/reply_recorder.hpp"
#include "base/json_reader.hpp"

namespace zorvan::testing {

// The arguments as the host hands them on: the parsed object; text that is not JSON gives
// none, as a message without arguments does.
inline base::JsonPart call_arguments(std::string_view text) {
    auto parsed = base::parse_json(text);
    return parsed ? base::JsonPart(std::move(parsed).value()) : base::JsonPart();
}

inline Reply call_command(const app::Dispatcher& dispatcher, const std::string& name, const std::string& args = "{}") {
    ReplyRecorder rec;
    app::CallHandler handler = [&dispatcher](app::Call& c) { return dispatcher.invoke_handler(c); };
    app::deliver_call(handler, app::Call{name, call_arguments(args), 0, rec.responder()});
    auto replies = rec.wait_for(1);
    EXPECT_EQ(replies.size(), 1u) << name;
    return replies.empty() ? Reply{false, "no answer", {}} : replies[0];
}

}  // namespace zorvan::testing
