// RunningSends across threads, as the program uses it: each send's guard is driven from the send's
// own worker while the window's end (or a page loaded again) reads what the sends left to tell on
// another. Part of the ThreadSanitizer run, which reports any step a guard takes without the lock.
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/running_sends.hpp"

namespace za = zorvan::app;

namespace {

// One send's whole course, from its session to the page's answer and its record.
void run_one_send(za::RunningSends& sends, const std::string& id) {
    za::RunningSends::Guard send(sends);
    const za::SendClaim claim{id, "K7M2QX", ""};
    send.claimed(claim);
    send.upload_begun();
    send.upload_unanswered();
    send.record_waits("history.json is locked by another process");
    send.recorded();
    send.uploaded(claim);
    send.answered({true, R"({"claimCode":"K7M2QX","sessionId":")" + id + R"("})"});
}

}  // namespace

// The record's step, with the set-aside it may name, taken on the sends' threads while the end
// reads what they left: sends kept only as not confirmed, and the copies their records set aside.
TEST(RunningSendsThreads, RecordsKeptOnTheirThreadsWhileTheEndReadsThem) {
    za::RunningSends sends;
    sends.begin_ending();
    constexpr int kSenders = 4;
    constexpr int kSendsPerThread = 2000;
    std::atomic<bool> sending{true};
    std::thread reader([&] {
        while (sending.load()) {
            // A send still running is told as such until its record is kept; then as kept.
            for (const auto& loss : sends.losses_to_tell()) {
                EXPECT_EQ(loss.claim.value_or(za::SendClaim{"", "K7M2QX", ""}).claim_code, "K7M2QX");
            }
            for (const auto& name : sends.set_asides_to_tell()) EXPECT_EQ(name, "history.json.invalid.1");
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t) {
        senders.emplace_back([&sends, t] {
            for (int i = 0; i < kSendsPerThread; ++i) {
                za::RunningSends::Guard send(sends);
                send.claimed({"s-" + std::to_string(t) + "-" + std::to_string(i), "K7M2QX", ""});
                send.upload_begun();
                send.upload_unanswered();
                send.recorded(i % 2 ? std::optional<std::string>("history.json.invalid.1") : std::nullopt);
            }
        });
    }
    for (auto& sender : senders) sender.join();
    sending.store(false);
    reader.join();
    // Every send ended kept in the list as not confirmed, and every other one set a file aside.
    EXPECT_EQ(sends.losses_to_tell().size(), std::size_t{kSenders * kSendsPerThread});
    EXPECT_EQ(sends.set_asides_to_tell().size(), std::size_t{kSenders * kSendsPerThread / 2});
}

TEST(RunningSendsThreads, GuardsAnsweringOnTheirThreadsWhileTheEndReadsWhatToTell) {
    za::RunningSends sends;
    constexpr int kSenders = 4;
    constexpr int kSendsPerThread = 2000;
    std::atomic<bool> sending{true};
    // The reader stands for a page loaded again (the outcome no page showed yet) and, from its
    // hundredth round, for the window's end: what to tell of the sends still running.
    std::thread reader([&] {
        for (int round = 0; sending.load(); ++round) {
            if (round == 100) sends.begin_ending();
            for (const auto& loss : sends.losses_to_tell()) {
                EXPECT_EQ(loss.claim.value_or(za::SendClaim{"", "K7M2QX", ""}).claim_code, "K7M2QX");
            }
            EXPECT_TRUE(sends.unshown().outcome.value_or(za::SendOutcome{true, ""}).ok);
            (void)sends.end_waits();
            sends.outcomes_shown();
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t) {
        senders.emplace_back([&sends, t] {
            for (int i = 0; i < kSendsPerThread; ++i)
                run_one_send(sends, "s-" + std::to_string(t) + "-" + std::to_string(i));
        });
    }
    for (auto& sender : senders) sender.join();
    sending.store(false);
    reader.join();

    EXPECT_EQ(sends.running(), 0);
    // Each send ended held by the server and recorded: nothing to tell at the end, and its
    // outcome (if the reader did not take it as shown) is one whole answer.
    EXPECT_TRUE(sends.losses_to_tell().empty());
    const auto last = sends.unshown().outcome.value_or(za::SendOutcome{true, R"({"sessionId":"s-"})"});
    EXPECT_NE(last.answer.find(R"("sessionId":"s-)"), std::string::npos);
}
