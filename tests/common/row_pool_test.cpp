#include "common/row_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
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

// The bands of ForWorkBands, in order, each with the work it was given.
struct WorkBand {
  int first, last;
  int64_t work;
};
std::vector<WorkBand> WorkBandsOf(RowPool* pool, const std::vector<int>& work) {
  std::mutex m;
  std::vector<WorkBand> bands;
  ForWorkBands(pool, work, [&](int first, int last) {
    int64_t sum = 0;
    for (int y = first; y < last; ++y) sum += work[static_cast<size_t>(y)];
    std::lock_guard<std::mutex> lock(m);
    bands.push_back({first, last, sum});
  });
  std::sort(bands.begin(), bands.end(), [](const WorkBand& a, const WorkBand& b) { return a.first < b.first; });
  return bands;
}

TEST(RowPool, WorkBandsShareTheWorkNotTheRows) {
  // A front of 100 heavy rows near the bottom, as a fading edge leaves it.
  std::vector<int> front(1080, 10);
  for (int y = 900; y < 1000; ++y) front[static_cast<size_t>(y)] = 20000;
  std::vector<int> even(1080, 1920);
  std::vector<int> light(1080, 100);  // too little for a second thread
  struct Case {
    const char* name;
    const std::vector<int>* work;
    int threads;
    size_t bands;
  } cases[] = {{"front", &front, 4, 4},
               {"even", &even, 4, 4},
               {"even, 8 threads", &even, 8, 7},
               {"light", &light, 4, 1},
               {"no threads", &front, 1, 1}};
  for (const Case& c : cases) {
    RowPool pool(c.threads);
    const std::vector<int>& work = *c.work;
    const std::vector<WorkBand> bands = WorkBandsOf(&pool, work);
    ASSERT_EQ(bands.size(), c.bands) << c.name;
    int64_t total = 0, heaviest_row = 0;
    for (int w : work) {
      total += w;
      heaviest_row = std::max<int64_t>(heaviest_row, w);
    }
    int next = 0;
    for (const WorkBand& b : bands) {
      EXPECT_EQ(b.first, next) << c.name;
      EXPECT_GT(b.last, b.first) << c.name;
      // Each band's share is within a row's work of an even share.
      EXPECT_LE(std::abs(b.work - total / static_cast<int64_t>(bands.size())), heaviest_row) << c.name;
      next = b.last;
    }
    EXPECT_EQ(next, static_cast<int>(work.size())) << c.name;
  }
  // No pool: the caller takes every row; no rows: nothing is called.
  const std::vector<WorkBand> alone = WorkBandsOf(nullptr, front);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].first, 0);
  EXPECT_EQ(alone[0].last, 1080);
  RowPool pool(4);
  EXPECT_TRUE(WorkBandsOf(&pool, {}).empty());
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
