/*
 * Tests the command dispatcher on the fake platform by handing it calls the way the host does and
 * checking every reply the recorder collects. Each fixture test builds its dispatcher over the
 * shared AppHandle, either from the real table or from a small hand-built one. The tests cover
 * exact name matching and the capped not-found text, the host-worded argument rejections, and
 * where inline and task bodies answer. They also check that a throwing body still answers once,
 * that a Responder answers at most once, and that the registered table matches the page's command
 * modes.
 */
#include "app/dispatch/dispatcher.hpp"

#include <future>
#include <map>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/command_call.hpp"
#include "app/commands/command_registry.hpp"
#include "app/reply_recorder.hpp"
#include "app/state/app_state.hpp"
#include "app/state/log.hpp"
#include "platform/fake/fake_platform.hpp"

namespace za = zorvan::app;
namespace zt = zorvan::testing;

namespace {

// One fake platform backs every call, and the clock it supplies drives the shared AppState, so log
// lines and process starts from any dispatcher land where the tests can read them.
class DispatcherFixture : public ::testing::Test {
protected:
    zorvan::win::fake::FakePlatform fake;
    zorvan::win::Platform platform = fake.platform();
    std::shared_ptr<za::AppState> state = std::make_shared<za::AppState>(fake.clock);
    std::shared_ptr<za::AppHandle> app = std::make_shared<za::AppHandle>(platform, state);

    // Hands one call in the way the host does; answers collected in the recorder.
    bool deliver(const za::Dispatcher& d, std::string name, std::string args, zt::ReplyRecorder& rec) {
        bool taken = false;
        // The assignment stores invoke_handler's verdict in taken and also returns it, so deliver
        // can report whether the dispatcher claimed the call.
        za::CallHandler handler = [&](za::Call& c) { return taken = d.invoke_handler(c); };
        // The 0 is the calling window handle, which the drive tests show reaching the elevation
        // prompt as its owner.
        za::deliver_call(handler, za::Call{std::move(name), zt::call_arguments(args), 0, rec.responder()});
        return taken;
    }
    // Each call builds a fresh dispatcher over the same app, so a test can make several
    // dispatchers that share one state.
    za::Dispatcher real() { return za::Dispatcher(za::build_command_table(), app); }
};

TEST_F(DispatcherFixture, UnknownAndMiscasedNamesAreNotFound) {
    const auto d = real();
    // Matching is exact: case, a leading or trailing space, a missing underscore and the empty
    // name all fail.
    for (const char* name : {"Open_link", "OPEN_LINK", " open_link", "open_link ", "", "openlink", "no_such"}) {
        zt::ReplyRecorder rec;
        // The handler declines these calls, yet exactly one rejection still reaches the recorder.
        EXPECT_FALSE(deliver(d, name, R"({"url":"https://x"})", rec)) << name;
        const auto replies = rec.now();
        ASSERT_EQ(replies.size(), 1u) << name;
        EXPECT_FALSE(replies[0].ok);
        EXPECT_EQ(replies[0].json, "\"Command " + std::string(name) + " not found\"");
    }
    // No process was started, so open_link's body never ran for any of the near-miss names.
    EXPECT_TRUE(fake.processes.starts().empty());
}

// The not-found text repeats at most 64 characters of the name, cut at a character boundary
// and escaped as JSON text.
TEST_F(DispatcherFixture, AnUnknownNameIsEchoedCut) {
    const auto d = real();
    std::string persian;
    for (int i = 0; i < 100; ++i) persian += "ک";
    const std::string quoted = std::string(70, '"');
    // Each case pairs a name with the exact not-found reply it should get.
    struct Case {
        std::string name;
        std::string rejection;
    };
    // Worked cases: 64 characters are echoed whole, and 65 are cut to 64 plus an ellipsis. The
    // 5,000,000-byte name is also cut to 64. Each "ک" is two bytes in UTF-8, so 64 characters are
    // 128 bytes, which shows the cap counts characters and not bytes. The 70 quotes keep 64 and
    // each is escaped to \", so escaping happens after the cut.
    for (const Case& c : std::vector<Case>{
             {std::string(64, 'a'), "\"Command " + std::string(64, 'a') + " not found\""},
             {std::string(65, 'a'), "\"Command " + std::string(64, 'a') + "… not found\""},
             {std::string(5'000'000, 'b'), "\"Command " + std::string(64, 'b') + "… not found\""},
             {persian, "\"Command " + persian.substr(0, 128) + "… not found\""},
             {quoted, "\"Command " +
                          [] {
                              std::string e;
                              for (int i = 0; i < 64; ++i) e += "\\\"";
                              return e;
                          }() +
                          "… not found\""},
         }) {
        zt::ReplyRecorder rec;
        EXPECT_FALSE(deliver(d, c.name, "{}", rec));
        const auto replies = rec.now();
        ASSERT_EQ(replies.size(), 1u);
        // Only the first 80 bytes of the name go into a failure message, so the five-megabyte case
        // stays readable.
        EXPECT_EQ(replies[0].json, c.rejection) << c.name.substr(0, 80);
    }
}

struct ArgCase {
    const char* args;
    const char* rejection;
};

TEST_F(DispatcherFixture, MissingAndWrongTypedArgumentsGetTheHostText) {
    const std::string missing =
        "\"invalid args `url` for command `open_link`: command open_link missing required key url\"";
    // Every input without a readable url key gets the same missing-key text, even when it is an
    // array, null, empty or not JSON at all. A wrongly typed url names the JSON kind it found
    // instead.
    const ArgCase cases[] = {
        {"{}", missing.c_str()},
        {R"({"URL":"https://x"})", missing.c_str()},
        {"[]", missing.c_str()},
        {"null", missing.c_str()},
        {"", missing.c_str()},
        {"{not json", missing.c_str()},
        {R"({"url":5})", "\"invalid args `url` for command `open_link`: invalid type: number 5, expected a string\""},
        {R"({"url":null})", "\"invalid args `url` for command `open_link`: invalid type: null, expected a string\""},
        {R"({"url":["https://x"]})",
         "\"invalid args `url` for command `open_link`: invalid type: sequence, expected a string\""},
    };
    const auto d = real();
    for (const auto& c : cases) {
        zt::ReplyRecorder rec;
        // The name is known, so the dispatcher claims the call even though it then rejects the
        // arguments.
        EXPECT_TRUE(deliver(d, "open_link", c.args, rec));
        const auto replies = rec.now();
        ASSERT_EQ(replies.size(), 1u) << c.args;
        EXPECT_FALSE(replies[0].ok);
        EXPECT_EQ(replies[0].json, c.rejection) << c.args;
    }
    EXPECT_TRUE(fake.processes.starts().empty());
}

TEST_F(DispatcherFixture, InlineAnswersBeforeReturningTaskAnswersFromAWorker) {
    auto table = std::make_shared<za::CommandTable>();
    std::promise<void> release;
    // The shared future lets the task body block until the test releases it, which proves the task
    // answer cannot arrive before deliver returns.
    auto gate = release.get_future().share();
    table->add("inline_cmd", za::CommandMode::Inline, [](za::Invocation&) -> za::Answer { return std::string("1"); });
    table->add("task_cmd", za::CommandMode::Task, [gate](za::Invocation& call) -> za::Answer {
        gate.wait();
        auto code = call.text_arg("code");
        // text_arg's error passes straight into the rejection, in the same "invalid args" wording
        // the dispatcher uses for the real commands.
        if (!code.ok()) return zorvan::base::make_err(code.error());
        return "\"" + code.value() + "\"";
    });
    // A duplicate name is refused and the first registration stays, as the inline answer on the
    // calling thread below confirms.
    EXPECT_FALSE(table->add("inline_cmd", za::CommandMode::Task, nullptr));  // a name is taken once
    za::Dispatcher d(table, app);

    zt::ReplyRecorder inline_rec, task_rec, task_bad;
    EXPECT_TRUE(deliver(d, "inline_cmd", "{}", inline_rec));
    ASSERT_EQ(inline_rec.now().size(), 1u);
    // An inline body answers on the thread that delivered the call, before deliver returns.
    EXPECT_EQ(inline_rec.now()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(inline_rec.now()[0].json, "1");

    EXPECT_TRUE(deliver(d, "task_cmd", R"({"code":"123456"})", task_rec));
    EXPECT_TRUE(deliver(d, "task_cmd", R"({"code":123456})", task_bad));
    // The task is still blocked at the gate, so no reply can have arrived yet.
    EXPECT_TRUE(task_rec.now().empty());  // still waiting at the gate
    release.set_value();
    const auto good = task_rec.wait_for(1);
    ASSERT_EQ(good.size(), 1u);
    EXPECT_TRUE(good[0].ok);
    EXPECT_EQ(good[0].json, "\"123456\"");
    // The task reply comes from a worker thread, not the delivering one.
    EXPECT_NE(good[0].thread, std::this_thread::get_id());
    // The bad call also waited at the gate, because the body reads its argument only after
    // gate.wait().
    const auto bad = task_bad.wait_for(1);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].json,
              "\"invalid args `code` for command `task_cmd`: invalid type: number 123456, expected a string\"");
}

TEST_F(DispatcherFixture, ThrowingBodiesAnswerOnceAndPoisonWhatTheyHeld) {
    auto table = std::make_shared<za::CommandTable>();
    // The body takes the log lock and throws while the guard is alive, which leaves the log lock
    // poisoned.
    auto body = [state = state](za::Invocation&) -> za::Answer {
        auto log = state->log.lock();
        throw std::runtime_error("disk gone");
    };
    table->add("boom_inline", za::CommandMode::Inline, body);
    table->add("boom_task", za::CommandMode::Task, body);
    za::Dispatcher d(table, app);

    zt::ReplyRecorder a, b;
    EXPECT_TRUE(deliver(d, "boom_inline", "{}", a));
    EXPECT_TRUE(deliver(d, "boom_task", "{}", b));
    ASSERT_EQ(a.now().size(), 1u);
    // The exception text is wrapped in a panicked rejection, and exactly one reply is sent for
    // inline and task bodies alike.
    EXPECT_EQ(a.now()[0].json, "\"command boom_inline panicked with message disk gone\"");
    const auto task = b.wait_for(1);
    ASSERT_EQ(task.size(), 1u);
    EXPECT_EQ(task[0].json, "\"command boom_task panicked with message disk gone\"");
    EXPECT_TRUE(state->log.is_poisoned());

    // Later log lines disappear without a word; commands still answer.
    za::append_log(*state, "dropped");
    // A poisoned lock still hands out its value, and it stays empty because append_log wrote
    // nothing once the lock was poisoned.
    EXPECT_EQ(*state->log.lock(), "");
    zt::ReplyRecorder c;
    // A fresh real dispatcher on the same app still runs open_link, so the poisoned log does not
    // stop later commands.
    EXPECT_TRUE(deliver(real(), "open_link", R"({"url":"https://zorvan.test"})", c));
    EXPECT_EQ(c.now()[0].json, "true");
}

TEST(Responder, AnswersExactlyOnce) {
    zt::ReplyRecorder rec;
    {
        za::Responder r = rec.responder();
        // The first answer wins, and the later reject and resolve are ignored.
        r.resolve("1");
        r.reject("\"late\"");
        r.resolve("2");
        EXPECT_TRUE(r.answered());
    }
    EXPECT_EQ(rec.now().size(), 1u);

    zt::ReplyRecorder dropped;
    {
        za::Responder r = dropped.responder();
        // Only the moved-to Responder is destroyed unanswered, so it sends the single fallback
        // rejection.
        za::Responder moved = std::move(r);  // the moved-from one says nothing
    }
    ASSERT_EQ(dropped.now().size(), 1u);
    EXPECT_FALSE(dropped.now()[0].ok);
    EXPECT_EQ(dropped.now()[0].json, "\"command ended without an answer\"");
}

TEST(CommandTable, RegistersEachGroupWithItsMode) {
    // Every group has registered itself; a name outside the table is unknown.
    const auto table = za::build_command_table();
    // names() comes back in alphabetical order and lists all twenty-three commands.
    EXPECT_EQ(table->names(),
              (std::vector<std::string>{"app_info",       "check_pair",         "check_scan",    "check_send",
                                        "check_submit",   "cooling_progress",   "cooling_start", "cooling_stop",
                                        "history_clear",  "history_copies",     "history_list",  "history_refresh",
                                        "history_remove", "history_set_aside",  "open_link",     "poll_status",
                                        "scan",           "send_outcome",       "send_shown",    "storage_access",
                                        "submit",         "submit_screen_test", "unlock_storage"}));
    for (const char* inline_command :
         {"app_info", "open_link", "history_list", "history_copies", "history_remove", "history_clear",
          "history_set_aside", "cooling_start", "cooling_progress", "cooling_stop", "send_shown"}) {
        EXPECT_EQ(table->find(inline_command)->mode, za::CommandMode::Inline) << inline_command;
    }
    for (const char* task :
         {"submit", "check_send", "check_pair", "check_scan", "check_submit", "poll_status", "submit_screen_test",
          "history_refresh", "send_outcome", "scan", "storage_access", "unlock_storage"}) {
        EXPECT_EQ(table->find(task)->mode, za::CommandMode::Task) << task;
    }
    // find returns nullptr for a name that was never registered.
    EXPECT_EQ(table->find("reboot"), nullptr);
}

TEST(CommandTable, EveryRegisteredCommandRunsWhereThePageExpectsIt) {
    // The twenty-three commands of the page: the inline ones block the window's thread and must
    // stay short; every other one runs as a task.
    using M = za::CommandMode;
    const std::map<std::string, M> page = {
        {"app_info", M::Inline},
        {"open_link", M::Inline},
        {"history_list", M::Inline},
        {"history_copies", M::Inline},
        {"history_clear", M::Inline},
        {"history_remove", M::Inline},
        {"history_set_aside", M::Inline},
        {"cooling_start", M::Inline},
        {"cooling_progress", M::Inline},
        {"cooling_stop", M::Inline},
        {"scan", M::Task},
        {"submit", M::Task},
        {"check_send", M::Task},
        {"send_outcome", M::Task},
        {"send_shown", M::Inline},
        {"poll_status", M::Task},
        {"submit_screen_test", M::Task},
        {"check_pair", M::Task},
        {"check_scan", M::Task},
        {"check_submit", M::Task},
        {"history_refresh", M::Task},
        {"storage_access", M::Task},
        {"unlock_storage", M::Task},
    };
    const auto table = za::build_command_table();
    // This checks that every registered name is on the page with the same mode; the test above
    // covers the reverse direction through its full name list.
    for (const auto& name : table->names()) {
        const auto it = page.find(name);
        ASSERT_NE(it, page.end()) << name << " is not a command of the page";
        EXPECT_EQ(table->find(name)->mode, it->second) << name;
    }
}

TEST_F(DispatcherFixture, AppInfoAnswersInlineWithTheServerAddress) {
    // The server address is taken from the ZORVAN_SERVER environment variable when the command
    // runs.
    fake.environment.set("ZORVAN_SERVER", "http://127.0.0.1:8080");
    zt::ReplyRecorder rec;
    EXPECT_TRUE(deliver(real(), "app_info", "{}", rec));
    ASSERT_EQ(rec.now().size(), 1u);
    EXPECT_TRUE(rec.now()[0].ok);
    EXPECT_EQ(rec.now()[0].json,
              R"({"version":"0.3.4","buildHash":"d6ca4aa3d3cc","elevated":false,"server":"http://127.0.0.1:8080"})");
    // app_info also logs the server it reports.
    EXPECT_NE(state->log.lock()->find("| server http://127.0.0.1:8080\n"), std::string::npos);
}

}  // namespace
