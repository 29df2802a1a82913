#include "common/row_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

namespace diascope {

namespace {
constexpr int kMostDefaultThreads = 8;
// The caller's band is mostly done about when the workers' are: waiting
// for them awake a little while spares the caller a wake-up of its own at
// the end of a run, tens of microseconds in a virtual machine.
constexpr auto kAwakeWait = std::chrono::microseconds(50);

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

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
    auto worker = std::make_unique<Worker>();
    try {
      worker->thread = std::thread([this, w = worker.get(), i] { Work(*w, i + 1); });
    } catch (const std::system_error&) {
      // The system gives no more threads: the pool makes do with those it has.
      break;
    }
    workers_.push_back(std::move(worker));
  }
}

RowPool::~RowPool() {
  stopping_.store(true, std::memory_order_release);
  for (auto& w : workers_) {
    w->jobs.fetch_add(1, std::memory_order_release);
    w->jobs.notify_one();
  }
  for (auto& w : workers_) w->thread.join();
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
  job_ = &band;
  rows_ = rows;
  bands_ = bands;
  pending_.store(bands - 1, std::memory_order_relaxed);
  // Workers 1 .. bands - 1 take bands 1 .. bands - 1; the rest sleep on.
  for (int i = 1; i < bands; ++i) {
    Worker& w = *workers_[static_cast<size_t>(i - 1)];
    w.jobs.fetch_add(1, std::memory_order_release);
    w.jobs.notify_one();
  }
  const auto [first, last] = Band(rows, bands, 0);
  std::exception_ptr failed;
  try {
    band(first, last);
  } catch (...) {
    // The workers still use `band`: it may go only once they are done.
    failed = std::current_exception();
  }
  const auto awake_until = std::chrono::steady_clock::now() + kAwakeWait;
  while (pending_.load(std::memory_order_acquire) != 0 && std::chrono::steady_clock::now() < awake_until) Pause();
  for (int left = pending_.load(std::memory_order_acquire); left != 0; left = pending_.load(std::memory_order_acquire))
    pending_.wait(left, std::memory_order_acquire);
  job_ = nullptr;
  if (failed) std::rethrow_exception(failed);
}

void RowPool::Work(Worker& self, int index) {
  uint32_t seen = 0;
  for (;;) {
    self.jobs.wait(seen, std::memory_order_acquire);
    seen = self.jobs.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_acquire)) return;
    const auto [first, last] = Band(rows_, bands_, index);
    (*job_)(first, last);
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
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
