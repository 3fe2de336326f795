#pragma once
// Calling a command as the host does: through the dispatcher's handler, waiting for its one
// answer.
#include <string>

#include <gtest/gtest.h>

#include "app/dispatch/dispatcher.hpp"
#include "app/reply_recorder.hpp"

namespace zorvan::testing {

inline Reply call_command(const app::Dispatcher& dispatcher, const std::string& name, const std::string& args = "{}") {
    ReplyRecorder rec;
    app::CallHandler handler = [&dispatcher](app::Call& c) { return dispatcher.invoke_handler(c); };
    app::deliver_call(handler, app::Call{name, args, 0, rec.responder()});
    auto replies = rec.wait_for(1);
    EXPECT_EQ(replies.size(), 1u) << name;
    return replies.empty() ? Reply{false, "no answer", {}} : replies[0];
}

}  // namespace zorvan::testing
