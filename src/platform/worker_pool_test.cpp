#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Every task runs once, whatever the threads and the tasks, section after section on one pool.
TEST(WorkerPoolTest, RunsEveryTaskOnceInEverySection) {
  for (uint32_t threads : {0u, 1u, 2u, 3u, 8u}) {
    WorkerPool pool(threads);
    EXPECT_EQ(pool.threads(), threads < 1 ? 1u : threads);
    for (uint32_t tasks : {0u, 1u, 2u, 7u, 1000u}) {
      std::vector<std::atomic<uint32_t>> runs(tasks);
      std::atomic<bool> threadInRange{true};
      pool.run(tasks, [&](uint32_t i, uint32_t thread) {
        runs[i].fetch_add(1);
        if (thread >= pool.threads()) threadInRange = false;
      });
      EXPECT_TRUE(threadInRange.load());
      for (uint32_t i = 0; i < tasks; ++i) {
        ASSERT_EQ(runs[i].load(), 1u) << threads << " threads, task " << i << " of " << tasks;
      }
    }
  }
}

// Short sections one after another, of other task counts in turn, as the transforms' passes
// come: the workers that are still looking for the next section or that come to one late, when
// the caller has gone on, run no task twice, leave none out and take none for the wrong section.
TEST(WorkerPoolTest, ShortSectionsOneAfterAnotherRunEachOfTheirTasksOnce) {
  WorkerPool pool(8);
  std::vector<std::atomic<uint32_t>> runs(2 * 3);
  std::atomic<bool> threadInRange{true};
  constexpr uint32_t SECTIONS = 2000;
  for (uint32_t s = 0; s < SECTIONS; ++s) {
    // Sections of 2 and 3 tasks in turn, each counting into places of its own.
    const uint32_t kind = s % 2;
    pool.run(2 + kind, [&, kind](uint32_t i, uint32_t thread) {
      runs[kind * 3 + i].fetch_add(1);
      if (thread >= pool.threads()) threadInRange = false;
    });
  }
  EXPECT_TRUE(threadInRange.load());
  for (uint32_t kind = 0; kind < 2; ++kind) {
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t expected = i < 2 + kind ? SECTIONS / 2 : 0;
      EXPECT_EQ(runs[kind * 3 + i].load(), expected) << "kind " << kind << ", task " << i;
    }
  }
}

// A pool of one thread runs every task on the calling thread, in order.
TEST(WorkerPoolTest, OneThreadIsTheCallerAlone) {
  WorkerPool pool(1);
  std::vector<uint32_t> order;
  std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  pool.run(5, [&](uint32_t i, uint32_t thread) {
    order.push_back(i);
    EXPECT_EQ(thread, 0u);
    if (std::this_thread::get_id() != caller) elsewhere = true;
  });
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(elsewhere);
}

// With several threads the tasks really do run at once: two tasks that each wait for the other
// meet only when they run on two threads (a broken pool gives up waiting after a while instead
// of hanging).
TEST(WorkerPoolTest, TasksOfOneSectionRunTogether) {
  WorkerPool pool(2);
  ASSERT_EQ(pool.threads(), 2u);
  std::atomic<uint32_t> arrived{0};
  std::atomic<uint32_t> met{0};
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pool.run(2, [&](uint32_t, uint32_t) {
    arrived.fetch_add(1);
    while (arrived.load() < 2 && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::yield();
    }
    if (arrived.load() == 2) met.fetch_add(1);
  });
  EXPECT_EQ(met.load(), 2u);
}

// Threads given back, half at a time, between sections: every task still runs once, on threads
// named below the new count; none is given back while a section runs, nor below one.
TEST(WorkerPoolTest, GivesBackHalfItsThreadsBetweenSections) {
  for (bool startedFirst : {true, false}) {
    SCOPED_TRACE(startedFirst);
    WorkerPool pool(8);
    if (startedFirst) {
      std::atomic<bool> givenInSection{false};
      pool.run(16, [&](uint32_t, uint32_t) {
        if (pool.giveBackThreads()) givenInSection = true;
      });
      EXPECT_FALSE(givenInSection.load());
    }
    EXPECT_EQ(pool.threads(), 8u);
    for (uint32_t expected : {4u, 2u, 1u}) {
      ASSERT_TRUE(pool.giveBackThreads());
      EXPECT_EQ(pool.threads(), expected);
      std::vector<std::atomic<uint32_t>> runs(1000);
      std::atomic<bool> threadInRange{true};
      pool.run(1000, [&](uint32_t i, uint32_t thread) {
        runs[i].fetch_add(1);
        if (thread >= expected) threadInRange = false;
      });
      EXPECT_TRUE(threadInRange.load());
      for (const auto& count : runs) ASSERT_EQ(count.load(), 1u);
    }
    EXPECT_FALSE(pool.giveBackThreads());
    EXPECT_EQ(pool.threads(), 1u);
  }
}

}  // namespace
}  // namespace platform
