#include "base/runtime.hpp"

#include <atomic>
#include <chrono>
#include <future>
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
    EXPECT_EQ(with_string.wait().error(),
              "task " + std::to_string(with_string.id()) + " panicked with message owned text");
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

TEST(Runtime, ATaskWaitingOnABlockingStepLeavesItsWorkerFree) {
    // One task worker. A task waits on a step that waits on the test: meanwhile another task
    // must still run, and once the wait is over the pool is back to a single worker.
    zb::Runtime rt(1, 8);
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    auto waiting = rt.spawn([&rt, open] {
        return rt
            .spawn_blocking([open] {
                open.wait();
                return 5;
            })
            .wait()
            .value();
    });

    std::promise<void> ran;
    auto ran_future = ran.get_future();
    auto other = rt.spawn([&ran] { ran.set_value(); });
    const bool ran_meanwhile = ran_future.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    gate.set_value();
    EXPECT_TRUE(ran_meanwhile) << "the waiting task held the only worker";
    EXPECT_EQ(waiting.wait().value(), 5);
    EXPECT_TRUE(other.wait().ok());

    // Back to one worker: of two tasks spawned together, the second starts only after the first.
    std::atomic<bool> first_running{false};
    std::atomic<bool> overlapped{false};
    auto first = rt.spawn([&] {
        first_running = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first_running = false;
    });
    while (!first_running) std::this_thread::yield();
    auto second = rt.spawn([&] { overlapped = first_running.load(); });
    EXPECT_TRUE(first.wait().ok());
    EXPECT_TRUE(second.wait().ok());
    EXPECT_FALSE(overlapped) << "the pool kept the extra worker";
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
