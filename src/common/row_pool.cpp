#include "common/row_pool.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace diascope {

namespace {
constexpr int kMostDefaultThreads = 8;

// Band i of n over rows: bands differ by at most one row.
std::pair<int, int> Band(int rows, int bands, int i) {
  const int64_t first = int64_t{rows} * i / bands;
  const int64_t last = int64_t{rows} * (i + 1) / bands;
  return {static_cast<int>(first), static_cast<int>(last)};
}
}  // namespace

RowPool::RowPool(int threads) {
  const int workers = std::max(threads, 1) - 1;
  workers_.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this, i] { Work(i + 1); });
    } catch (const std::system_error&) {
      // The system gives no more threads: the pool makes do with those it has.
      break;
    }
  }
}

RowPool::~RowPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& t : workers_) t.join();
}

int RowPool::DefaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores), 1, kMostDefaultThreads);
}

void RowPool::Run(int rows, const std::function<void(int, int)>& band, int min_rows) {
  if (rows <= 0) return;
  const int bands = std::clamp(rows / std::max(min_rows, 1), 1, Threads());
  if (bands == 1) {
    band(0, rows);
    return;
  }
  std::lock_guard<std::mutex> one_caller(callers_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &band;
    rows_ = rows;
    bands_ = bands;
    pending_ = bands - 1;
    ++generation_;
  }
  start_.notify_all();
  const auto [first, last] = Band(rows, bands, 0);
  std::exception_ptr failed;
  try {
    band(first, last);
  } catch (...) {
    // The workers still use `band`: it may go only once they are done.
    failed = std::current_exception();
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
  }
  if (failed) std::rethrow_exception(failed);
}

void RowPool::Work(int index) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    // Workers past the bands of this job sit it out.
    if (index >= bands_) continue;
    const std::function<void(int, int)>& job = *job_;
    const auto [first, last] = Band(rows_, bands_, index);
    lock.unlock();
    job(first, last);
    lock.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

void ForWorkBands(RowPool* pool, const std::vector<int>& work, const std::function<void(int, int)>& band) {
  const int rows = static_cast<int>(work.size());
  if (rows <= 0) return;
  int64_t total = 0;
  for (int w : work) total += w;
  const int bands = pool ? static_cast<int>(std::clamp<int64_t>(total / kPixelsABand, 1, pool->Threads())) : 1;
  if (bands == 1) {
    band(0, rows);
    return;
  }
  // Band i starts at the first row after which the work done reaches i
  // parts in `bands` of the whole.
  std::vector<int> starts(static_cast<size_t>(bands) + 1, rows);
  starts[0] = 0;
  int64_t done = 0;
  int next = 1;
  for (int y = 0; y < rows && next < bands; ++y) {
    done += work[static_cast<size_t>(y)];
    while (next < bands && done * bands >= total * next) starts[static_cast<size_t>(next++)] = y + 1;
  }
  pool->Run(
      bands,
      [&](int first, int last) {
        const int top = starts[static_cast<size_t>(first)], bottom = starts[static_cast<size_t>(last)];
        if (top < bottom) band(top, bottom);
      },
      1);
}

}  // namespace diascope
