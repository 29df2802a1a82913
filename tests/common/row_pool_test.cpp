#include "common/row_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace diascope {
namespace {

// The bands one Run hands out, in order of their first row.
std::vector<std::pair<int, int>> BandsOf(RowPool& pool, int rows, int min_rows) {
  std::mutex m;
  std::vector<std::pair<int, int>> bands;
  pool.Run(
      rows,
      [&](int first, int last) {
        std::lock_guard<std::mutex> lock(m);
        bands.push_back({first, last});
      },
      min_rows);
  std::sort(bands.begin(), bands.end());
  return bands;
}

TEST(RowPool, BandsCoverEveryRowOnceTable) {
  struct Case {
    int threads, rows, min_rows;
    size_t bands;
  } cases[] = {
      {1, 1080, 16, 1},                                                      // no threads: one band on the caller
      {4, 1080, 16, 4}, {4, 1081, 16, 4}, {8, 1080, 16, 8}, {4, 40, 16, 2},  // too few rows for four bands of 16
      {4, 15, 16, 1},   {4, 1, 1, 1},     {3, 7, 1, 3},
  };
  for (const Case& c : cases) {
    RowPool pool(c.threads);
    EXPECT_EQ(pool.Threads(), c.threads);
    const std::vector<std::pair<int, int>> bands = BandsOf(pool, c.rows, c.min_rows);
    ASSERT_EQ(bands.size(), c.bands) << c.threads << " threads, " << c.rows << " rows";
    int next = 0;
    for (const auto& [first, last] : bands) {
      EXPECT_EQ(first, next);
      EXPECT_GT(last, first);
      if (bands.size() > 1) {
        EXPECT_GE(last - first, c.min_rows);
      }
      next = last;
    }
    EXPECT_EQ(next, c.rows);
  }
}

TEST(RowPool, NoRowsCallsNothing) {
  RowPool pool(4);
  int calls = 0;
  pool.Run(0, [&](int, int) { ++calls; });
  ForRowBands(nullptr, 0, [&](int, int) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(RowPool, WithoutAPoolTheCallerTakesEveryRow) {
  std::vector<std::pair<int, int>> bands;
  ForRowBands(nullptr, 500, [&](int first, int last) { bands.push_back({first, last}); });
  EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{0, 500}}));
}

TEST(RowPool, BandsRunOnTheWorkersAndTheCaller) {
  RowPool pool(4);
  std::mutex m;
  std::set<std::thread::id> ids;
  std::atomic<int> inside{0};
  // Every band waits until all four are inside at once, which happens only
  // when they run side by side.
  pool.Run(
      400,
      [&](int, int) {
        {
          std::lock_guard<std::mutex> lock(m);
          ids.insert(std::this_thread::get_id());
        }
        ++inside;
        while (inside.load() < 4) std::this_thread::yield();
      },
      1);
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_TRUE(ids.count(std::this_thread::get_id()));
}

TEST(RowPool, ManyRunsInARowSeeEveryRowOnce) {
  // The same threads serve every frame; each frame's writes are complete
  // when Run returns.
  RowPool pool(6);
  std::vector<int> rows(1000, 0);
  for (int frame = 1; frame <= 300; ++frame) {
    pool.Run(
        static_cast<int>(rows.size()),
        [&](int first, int last) {
          for (int y = first; y < last; ++y) ++rows[static_cast<size_t>(y)];
        },
        1 + frame % 50);
    ASSERT_TRUE(std::all_of(rows.begin(), rows.end(), [&](int v) { return v == frame; })) << "frame " << frame;
  }
}

TEST(RowPool, CallersOnSeveralThreadsTakeTurns) {
  RowPool pool(4);
  std::atomic<long> total{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 3; ++c)
    callers.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        pool.Run(
            64, [&](int first, int last) { total += last - first; }, 1);
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(total.load(), 3L * 50 * 64);
}

TEST(RowPool, AThrowOnTheCallersBandComesBackAfterTheWorkers) {
  RowPool pool(4);
  std::atomic<int> done{0};
  EXPECT_THROW(pool.Run(
                   400,
                   [&](int first, int) {
                     if (first == 0) throw std::runtime_error("band");
                     ++done;
                   },
                   1),
               std::runtime_error);
  EXPECT_EQ(done.load(), 3);
  // The pool serves the next frame as before.
  std::atomic<int> rows{0};
  pool.Run(
      400, [&](int first, int last) { rows += last - first; }, 1);
  EXPECT_EQ(rows.load(), 400);
}

TEST(RowPool, DefaultIsTheCoresAtMostEight) {
  const int n = RowPool::DefaultThreads();
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 8);
  EXPECT_LE(n, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

}  // namespace
}  // namespace diascope
