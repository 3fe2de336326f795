#include "host/call_channel.hpp"

#include <gtest/gtest.h>

#include "app/dispatch/call_args.hpp"
#include "base/json_writer.hpp"
#include "host/window_ops.hpp"

namespace zh = zorvan::host;

TEST(CallChannel, ReadsCallsAndRefusesMalformedOnes) {
    const auto call = zh::parse_page_call(R"({"kind":"invoke","name":"open_link","args":{"url":"https://x","b":1}})");
    ASSERT_TRUE(call.ok());
    EXPECT_EQ(call->kind, zh::PageCall::Kind::Invoke);
    EXPECT_EQ(call->name, "open_link");
    EXPECT_EQ(zorvan::base::write_value(zorvan::base::to_value(call->args.node())), R"({"b":1,"url":"https://x"})");
    const auto no_args = zh::parse_page_call(R"({"kind":"op","name":"window.close"})");
    ASSERT_TRUE(no_args.ok());
    EXPECT_TRUE(no_args->args.node().is_null());
    for (const char* bad : {"", "[]", R"({"kind":"other","name":"x"})", R"({"kind":"invoke"})",
                            R"({"kind":"invoke","name":"x","args":[1]})"})
        EXPECT_FALSE(zh::parse_page_call(bad).ok()) << bad;
    // A NUL byte anywhere refuses the whole message, whatever stands before it.
    using namespace std::string_view_literals;
    for (const auto with_nul : {R"({"kind":"invoke","name":"app_info","args":{}})"
                                "\0garbage"sv,
                                R"({"kind":"invoke","name":"app\u0000info"})"
                                "\0"sv})
        EXPECT_EQ(zh::parse_page_call(with_nul).error(), "malformed call: holds a NUL byte");
    EXPECT_EQ(zh::answer_envelope(true, R"({"a":1})"), R"({"ok":true,"value":{"a":1}})");
    EXPECT_EQ(zh::answer_envelope(false, zh::error_value("no \"x\"")), R"({"ok":false,"error":"no \"x\""})");
}

// A key named twice anywhere in the call refuses it whole: the page's JSON reading keeps the
// last, so running the first would run a call the page did not mean. Equal keys in different
// objects are no repeat.
TEST(CallChannel, RefusesACallThatNamesAKeyTwice) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"kind":"invoke","name":"history_clear","name":"app_info","args":{}})", "name"},
        {R"({"kind":"invoke","name":"history_remove","args":{"sessionId":"old1"},"args":{}})", "args"},
        {R"({"kind":"invoke","name":"history_remove","args":{"sessionId":"old1","sessionId":"old2"}})", "sessionId"},
        {R"({"kind":"invoke","name":"submit_screen_test","args":{"test":{"defects":[{"x":1},{"x":2,"y":3,"x":4}]}}})",
         "x"},
    };
    for (const auto& [message, key] : cases)
        EXPECT_EQ(zh::parse_page_call(message).error(), std::string("malformed call: duplicate key `") + key + "`")
            << message;
    const auto call = zh::parse_page_call(
        R"({"kind":"invoke","name":"x","args":{"kind":"a","name":"b","t":[{"name":1},{"name":2}]}})");
    ASSERT_TRUE(call.ok());
    EXPECT_EQ(zorvan::base::write_value(zorvan::base::to_value(call->args.node())),
              R"({"kind":"a","name":"b","t":[{"name":1},{"name":2}]})");
}

// The host's conversion of a posted string ends at a lone surrogate; the text is read only when
// it holds every UTF-16 unit the page posted (a character past U+FFFF counts two).
TEST(CallChannel, ReadsAPostedCallOnlyWhenItConvertedWhole) {
    const std::string call = R"({"kind":"invoke","name":"history_remove","args":{"sessionId":"old1"}})";
    const std::string wide = R"({"kind":"invoke","name":"open_link","args":{"url":"é😀"}})";
    EXPECT_TRUE(zh::read_posted_call(call, call.size()).ok());
    EXPECT_TRUE(zh::read_posted_call(wide, wide.size() - 1 - 2).ok());  // é: 2 bytes, 1 unit; 😀: 4 bytes, 2 units
    // The call, a lone surrogate and more: only the part before the surrogate was converted.
    const std::size_t posted = call.size() + 1 + std::string(R"({"kind":"nothing"})").size();
    const std::pair<std::string, std::size_t> cut[] = {{call, posted}, {"", 1}, {wide, wide.size() - 3 + 1}};
    for (const auto& [converted, units] : cut)
        EXPECT_EQ(zh::read_posted_call(converted, units).error(), "malformed call: holds a lone surrogate")
            << converted;
}

// A message over the bound is refused before it is read, however well formed; one at the
// bound is read.
TEST(CallChannel, RefusesAMessageLongerThanAnyRealCall) {
    const std::string call = R"({"kind":"invoke","name":"app_info","args":{}})";
    std::string at_limit = call;
    at_limit.resize(zh::kCallMessageLimit, ' ');
    EXPECT_TRUE(zh::parse_page_call(at_limit).ok());
    const std::string over = at_limit + " ";
    EXPECT_EQ(zh::parse_page_call(over).error(), "malformed call: longer than 1048576 bytes");
    // Deep nesting past the bound is refused the same way, not parsed.
    EXPECT_EQ(zh::parse_page_call(std::string(zh::kCallMessageLimit + 1, '[')).error(),
              "malformed call: longer than 1048576 bytes");
}

// A name the page sent is echoed whole up to 64 characters, else cut at a character boundary.
TEST(CallChannel, EchoedNamesAreCut) {
    std::string persian;
    for (int i = 0; i < 70; ++i) persian += "ک";  // two bytes each
    const std::string cut = persian.substr(0, 128) + "…";
    EXPECT_EQ(zh::parse_page_call(R"({"kind":"invoke","name":")" + persian + R"(","args":[1]})").error(),
              "invalid args for command " + cut + ": expected an object");
    const auto actions = zh::WindowActions{};
    const std::string long_op = "window." + std::string(200, 'x');
    EXPECT_EQ(zh::run_window_op(long_op, nlohmann::json::object(), actions).raw_json,
              "\"operation window." + std::string(57, 'x') + "… is not allowed\"");
    const std::string sixty_four(64, 'y');
    EXPECT_EQ(zh::run_window_op(sixty_four, nlohmann::json::object(), actions).raw_json,
              "\"operation " + sixty_four + " is not allowed\"");
}

// The arguments reach the command as the channel read them, and a wrong one is named in the
// same words however its number was written.
TEST(CallChannel, ArgumentsReachTheCommandAsRead) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"url":"a\u00e9\n"})", "a\xc3\xa9\n"},
        {R"({"url":5})", "invalid args `url` for command `open_link`: invalid type: number 5, expected a string"},
        {R"({"url":1e2})", "invalid args `url` for command `open_link`: invalid type: number 100.0, expected a string"},
        {R"({"url":-0.50})",
         "invalid args `url` for command `open_link`: invalid type: number -0.5, expected a string"},
        {R"({})", "invalid args `url` for command `open_link`: command open_link missing required key url"},
    };
    for (const auto& [args, expected] : cases) {
        const auto call =
            zh::parse_page_call(std::string(R"({"kind":"invoke","name":"open_link","args":)") + args + "}");
        ASSERT_TRUE(call.ok()) << args;
        const zorvan::app::CallArgs read(call->name, call->args);
        const auto url = read.text("url");
        EXPECT_EQ(url.ok() ? url.value() : url.error(), expected) << args;
    }
    const auto no_args = zh::parse_page_call(R"({"kind":"invoke","name":"open_link"})");
    EXPECT_EQ(zorvan::app::CallArgs(no_args->name, no_args->args).text("url").error(),
              "invalid args `url` for command `open_link`: command open_link missing required key url");
}

TEST(WindowOps, RunTheGrantedActionsWithTheirArguments) {
    std::vector<std::string> log;
    bool maximized = false;
    zh::WindowActions actions{
        .close = [&] { log.push_back("close"); },
        .minimize = [&] { log.push_back("minimize"); },
        .is_maximized = [&] { return maximized; },
        .set_maximized =
            [&](bool on) {
                maximized = on;
                log.push_back(on ? "max" : "unmax");
            },
        .set_always_on_top = [&](bool on) { log.push_back(on ? "top" : "untop"); },
        .set_fullscreen = [&](bool on) { log.push_back(on ? "full" : "unfull"); },
        .start_dragging = [&] { log.push_back("drag"); },
        .theme = [] { return std::string("dark"); },
    };
    const auto obj = nlohmann::json::object();
    EXPECT_EQ(zh::run_window_op("window.toggle_maximize", obj, actions).raw_json, "null");
    EXPECT_EQ(zh::run_window_op("window.is_maximized", obj, actions).raw_json, "true");
    EXPECT_EQ(zh::run_window_op("window.toggle_maximize", obj, actions).ok, true);
    EXPECT_EQ(zh::run_window_op("window.theme", obj, actions).raw_json, "\"dark\"");
    EXPECT_TRUE(zh::run_window_op("window.set_always_on_top", {{"value", true}}, actions).ok);
    EXPECT_TRUE(zh::run_window_op("window.set_fullscreen", {{"value", false}}, actions).ok);
    const auto bad = zh::run_window_op("window.set_fullscreen", {{"value", "yes"}}, actions);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.raw_json, R"("invalid args `value` for operation window.set_fullscreen: expected a boolean")");
    EXPECT_TRUE(zh::run_window_op("window.start_dragging", obj, actions).ok);
    EXPECT_TRUE(zh::run_window_op("window.close", obj, actions).ok);
    EXPECT_EQ(log, (std::vector<std::string>{"max", "unmax", "top", "unfull", "drag", "close"}));
    EXPECT_TRUE(zh::is_window_event("resized"));
    EXPECT_TRUE(zh::is_window_event("theme-changed"));
    EXPECT_FALSE(zh::is_window_event("closed"));
}
