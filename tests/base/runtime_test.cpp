#include "base/runtime.hpp"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/poison_mutex.hpp"

namespace zb = zorvan::base;

TEST(Runtime, ThrowingTasksBecomeFailureTexts) {
    auto& rt = zb::Runtime::global();
    auto ok = rt.spawn_blocking([] { return 42; });
    auto with_message = rt.spawn_blocking([]() -> int { throw std::runtime_error("disk gone"); });
    auto with_string = rt.spawn([] { throw std::string("owned text"); });
    auto without_text = rt.spawn_blocking([] { throw 7; });
    auto broken_text = rt.spawn([] { throw std::runtime_error("bad \xC3 byte"); });

    EXPECT_EQ(ok.wait().value(), 42);
    const auto id = with_message.id();
    EXPECT_EQ(with_message.wait().error(), "task " + std::to_string(id) + " panicked with message disk gone");
    EXPECT_EQ(with_string.wait().error(), "task " + std::to_string(with_string.id()) + " panicked with message owned text");
    EXPECT_EQ(without_text.wait().error(), "task " + std::to_string(without_text.id()) + " panicked");
    // The text goes into JSON answers: bytes that are not UTF-8 become U+FFFD.
    EXPECT_EQ(broken_text.wait().error(),
              "task " + std::to_string(broken_text.id()) + " panicked with message bad \xEF\xBF\xBD byte");
}

TEST(Runtime, AbandonedTaskReadsAsCancelled) {
    std::promise<zb::TaskResult<int>> p;
    zb::Task<int> task(9, p.get_future());
    { auto drop = std::move(p); }
    EXPECT_EQ(task.wait().error(), "task 9 was cancelled");
}

TEST(Runtime, BlockingPoolGrowsSoWaitingStepsDoNotStarveEachOther) {
    // Eight steps that each wait for all the others can only finish if all run at once.
    auto& rt = zb::Runtime::global();
    std::atomic<int> arrived{0};
    std::vector<zb::Task<zb::Unit>> tasks;
    for (int i = 0; i < 8; ++i) {
        tasks.push_back(rt.spawn_blocking([&arrived] {
            ++arrived;
            while (arrived.load() < 8) std::this_thread::yield();
        }));
    }
    for (auto& t : tasks) EXPECT_TRUE(t.wait().ok());
}

TEST(PoisonMutex, ExceptionWhileHoldingPoisonsTheLock) {
    zb::PoisonMutex<std::vector<int>> m(std::vector<int>{1});
    {
        auto g = m.lock();
        EXPECT_FALSE(g.poisoned());
        g->push_back(2);
    }
    EXPECT_FALSE(m.is_poisoned());
    auto failing = zb::Runtime::global().spawn_blocking([&m] {
        auto g = m.lock();
        throw std::runtime_error("inside");
    });
    EXPECT_FALSE(failing.wait().ok());
    EXPECT_TRUE(m.is_poisoned());
    EXPECT_FALSE(m.lock_unpoisoned().has_value());
    auto g = m.lock();
    EXPECT_TRUE(g.poisoned());
    EXPECT_EQ(g->size(), 2u);
}
