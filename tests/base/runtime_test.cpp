#include "base/runtime.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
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

namespace {

// A wait in these tests ends far sooner on any machine, also a slow one with every processor busy;
// past this bound the runtime held a task.
constexpr auto kBound = std::chrono::seconds(60);

// Spawns a task that only tells when it ran.
class QueuedTask {
public:
    explicit QueuedTask(zb::Runtime& rt) : task_(rt.spawn([ran = ran_] { ran->set_value(); })) {}
    bool has_run_within(std::chrono::milliseconds limit) {
        return ran_seen_.wait_for(limit) == std::future_status::ready;
    }
    bool ran() { return ran_seen_.wait_for(kBound) == std::future_status::ready && task_.wait().ok(); }

private:
    std::shared_ptr<std::promise<void>> ran_ = std::make_shared<std::promise<void>>();
    std::future<void> ran_seen_ = ran_->get_future();
    zb::Task<zb::Unit> task_;
};

// A command as the runtime runs it: a task that awaits a step, by default a blocking step that
// waits until the test opens it. The await goes through a deferred future, which runs on the
// task's own worker within Task::wait, so the test learns when that worker is in its wait.
class AwaitingCommand {
public:
    enum Step { kBlockingStep, kTheTestItself };
    explicit AwaitingCommand(zb::Runtime& rt, Step step = kBlockingStep)
        : task_(rt.spawn([&rt, step, state = state_] { await_step(rt, step, *state); })) {}
    AwaitingCommand(const AwaitingCommand&) = delete;
    AwaitingCommand& operator=(const AwaitingCommand&) = delete;
    ~AwaitingCommand() { open(); }  // a test that stops early leaves nothing waiting

    bool in_wait() { return in_wait_seen_.wait_for(kBound) == std::future_status::ready; }
    void open() {
        if (!state_->opened) state_->open.set_value();
        state_->opened = true;
    }
    bool ended() { return task_.wait().ok(); }

private:
    struct State {
        std::promise<void> open;
        std::shared_future<void> open_seen = open.get_future().share();
        bool opened = false;  // the test's thread only
        std::promise<void> in_wait;
    };

    static void await_step(zb::Runtime& rt, Step step, State& state) {
        std::shared_future<void> step_done = state.open_seen;
        if (step == kBlockingStep) {
            auto done = std::make_shared<std::promise<void>>();
            step_done = done->get_future().share();
            // The step's own handle is not needed: the await below watches `done`.
            rt.spawn_blocking([open = state.open_seen, done] {
                open.wait();
                done->set_value();
            });
        }
        auto await = std::async(std::launch::deferred, [&state, step_done] {
            state.in_wait.set_value();
            step_done.wait();
            return zb::TaskResult<zb::Unit>(zb::Unit{});
        });
        if (!zb::Task<zb::Unit>(0, std::move(await)).wait().ok()) throw std::runtime_error("the await failed");
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::future<void> in_wait_seen_ = state_->in_wait.get_future();
    zb::Task<zb::Unit> task_;
};

// A task that waits outside the pool as Task::wait does, until the test opens it; the test reads
// how its worker is counted meanwhile.
class WaitingWorker {
public:
    explicit WaitingWorker(zb::Runtime& rt)
        : task_(rt.spawn([state = state_] {
              zb::WaitOutsidePool outside;
              state->waiting.set_value(&outside);
              state->open_seen.wait();
          })) {}
    WaitingWorker(const WaitingWorker&) = delete;
    WaitingWorker& operator=(const WaitingWorker&) = delete;
    ~WaitingWorker() { open(); }  // a test that stops early leaves nothing waiting

    bool in_wait() {
        if (!waiting_ && waiting_seen_.wait_for(kBound) == std::future_status::ready) waiting_ = waiting_seen_.get();
        return waiting_ != nullptr;
    }
    // Read only while the task waits (before open).
    bool counted_outside() const { return waiting_ != nullptr && waiting_->counted_outside(); }
    void open() {
        if (!state_->opened) state_->open.set_value();
        state_->opened = true;
        waiting_ = nullptr;
    }
    // Its wait is over (the room it held handed on) once its task ended.
    bool ended() { return task_.wait().ok(); }

private:
    struct State {
        std::promise<const zb::WaitOutsidePool*> waiting;
        std::promise<void> open;
        std::shared_future<void> open_seen = open.get_future().share();
        bool opened = false;  // the test's thread only
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::future<const zb::WaitOutsidePool*> waiting_seen_ = state_->waiting.get_future();
    const zb::WaitOutsidePool* waiting_ = nullptr;
    zb::Task<zb::Unit> task_;
};

// Whether the runtime runs tasks one at a time, as a runtime with one task worker must: of two
// tasks spawned together, the second starts only after the first.
bool runs_one_at_a_time(zb::Runtime& rt) {
    std::atomic<bool> first_running{false};
    std::atomic<bool> overlapped{false};
    auto first = rt.spawn([&] {
        first_running = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first_running = false;
    });
    while (!first_running) std::this_thread::yield();
    auto second = rt.spawn([&] { overlapped = first_running.load(); });
    return first.wait().ok() && second.wait().ok() && !overlapped;
}

}  // namespace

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
    const bool ran_meanwhile = ran_future.wait_for(kBound) == std::future_status::ready;
    gate.set_value();
    EXPECT_TRUE(ran_meanwhile) << "the waiting task held the only worker";
    EXPECT_EQ(waiting.wait().value(), 5);
    EXPECT_TRUE(other.wait().ok());
    EXPECT_TRUE(runs_one_at_a_time(rt)) << "the pool kept the extra worker";
}

TEST(Runtime, AWorkerWaitingInItsPlaceHandsItOverOnceRoomFrees) {
    // One task worker, room for two waiting outside. Two commands wait outside, a third finds
    // no room and waits in the only place, and a task queues behind it.
    zb::Runtime rt(1, 2);
    AwaitingCommand outside1(rt);
    ASSERT_TRUE(outside1.in_wait());
    AwaitingCommand outside2(rt);
    ASSERT_TRUE(outside2.in_wait());
    AwaitingCommand in_place(rt);
    ASSERT_TRUE(in_place.in_wait());
    QueuedTask queued(rt);
    // The bound holds: with the room full the place stays taken (a short look; this never fails
    // where the bound is kept).
    EXPECT_FALSE(queued.has_run_within(std::chrono::milliseconds(200))) << "more workers waited outside than allowed";

    // One outside returns: the worker in the place takes the room it leaves and the queued
    // task starts while that worker still waits.
    outside1.open();
    ASSERT_TRUE(queued.ran()) << "a task stayed queued while room was free";
    QueuedTask next(rt);
    EXPECT_TRUE(next.ran());

    outside2.open();
    in_place.open();
    EXPECT_TRUE(outside1.ended());
    EXPECT_TRUE(outside2.ended());
    EXPECT_TRUE(in_place.ended());
    EXPECT_TRUE(runs_one_at_a_time(rt)) << "the pool kept an extra worker";
}

TEST(Runtime, AWorkerDoneWaitingInItsPlaceIsNotHandedOverLater) {
    // One task worker, room for one outside, taken by a command that waits on the test. A
    // second command waits in the place and its step ends first: its worker goes on in the
    // place. When room frees later it goes to the worker waiting in the place then.
    zb::Runtime rt(1, 1);
    AwaitingCommand outside(rt, AwaitingCommand::kTheTestItself);
    ASSERT_TRUE(outside.in_wait());
    AwaitingCommand done_first(rt);
    ASSERT_TRUE(done_first.in_wait());
    done_first.open();
    EXPECT_TRUE(done_first.ended());

    AwaitingCommand in_place(rt);
    ASSERT_TRUE(in_place.in_wait());
    QueuedTask queued(rt);
    outside.open();
    EXPECT_TRUE(queued.ran()) << "a task stayed queued while room was free";

    in_place.open();
    EXPECT_TRUE(outside.ended());
    EXPECT_TRUE(in_place.ended());
    EXPECT_TRUE(runs_one_at_a_time(rt)) << "the pool kept an extra worker";
}

TEST(Runtime, RoomOutsideGoesToTheWorkerThatHasWaitedInItsPlaceLongest) {
    // Two task workers, room for one outside: the first worker waits outside, the next two find
    // no room and wait in their places, in this order. Each time room frees, the one that has
    // waited longest is counted outside.
    zb::Runtime rt(2, 1);
    WaitingWorker outside(rt);
    ASSERT_TRUE(outside.in_wait());
    EXPECT_TRUE(outside.counted_outside());
    WaitingWorker earlier(rt);
    ASSERT_TRUE(earlier.in_wait());
    WaitingWorker later(rt);
    ASSERT_TRUE(later.in_wait());
    EXPECT_FALSE(earlier.counted_outside());
    EXPECT_FALSE(later.counted_outside());

    outside.open();
    ASSERT_TRUE(outside.ended());
    EXPECT_TRUE(earlier.counted_outside()) << "the room went past the worker that came first";
    EXPECT_FALSE(later.counted_outside());

    earlier.open();
    ASSERT_TRUE(earlier.ended());
    EXPECT_TRUE(later.counted_outside());
    later.open();
    EXPECT_TRUE(later.ended());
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
