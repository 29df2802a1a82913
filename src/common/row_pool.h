#pragma once
// A small fixed set of worker threads that share out the rows of a frame.
// Many frame loops (a blend, the fading pass of a masked effect, a stretch,
// the copy of a whole frame to the screen) treat every row on its own; on a
// large screen one core cannot keep up with them at display rate. The
// threads are made once, with the pool, and sleep between frames, so a
// frame costs a wake-up a thread, never a thread start. Each thread sleeps
// on a count of its own and reads its job without a lock, and the caller,
// done with its own band, waits for the others awake for a little while:
// in a virtual machine a wake-up costs tens of microseconds, and a caller
// that slept there paid one more at the end of every run.
//
// Threads: Run is called from one thread at a time (the user-interface
// thread; calls from several threads are taken in turn). The caller's thread
// works on the first band itself and returns only when every band is done,
// so whatever a band writes is visible to the caller afterwards. A band's
// work touches only the rows it was given and none of the process-wide
// values. A band that throws on the caller's thread is passed on once the
// workers are done; one that throws on a worker ends the program, so bands
// must not throw. Destruction stops and joins the workers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace diascope {

class RowPool {
 public:
  // `threads` counts the caller's own: 1 (or less) makes no thread at all
  // and runs every band on the caller. When the system runs out of threads
  // the pool keeps the ones it could make.
  explicit RowPool(int threads);
  ~RowPool();
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls band(first, last) for consecutive bands of rows covering
  // [0, rows), at most Threads() of them and none shorter than `min_rows`
  // (the last one excepted). The bands are cut the same way for a given
  // pool size; what a band computes must not depend on the cut.
  void Run(int rows, const std::function<void(int first, int last)>& band, int min_rows = 16);

  // The threads the pool has by default: the cores available, at most 8.
  static int DefaultThreads();

 private:
  // A worker and the count its thread sleeps on: raised once for each job
  // it is given (and at the end, with stopping_ set).
  struct Worker {
    std::thread thread;
    std::atomic<uint32_t> jobs{0};
  };
  void Work(Worker& self, int index);

  std::vector<std::unique_ptr<Worker>> workers_;
  std::mutex callers_;  // one Run at a time
  // The current job: written before the workers' counts are raised, read
  // by them after.
  const std::function<void(int, int)>* job_ = nullptr;
  int rows_ = 0;
  int bands_ = 0;
  std::atomic<int> pending_{0};  // worker bands not finished yet
  std::atomic<bool> stopping_{false};
};

// Handing a band to a sleeping thread costs tens of microseconds, about
// what a plain pass over a quarter of a million pixels takes, so a band has
// at least that many (an eighth of a 1920 x 1080 frame).
constexpr int kPixelsABand = 1 << 18;

// The fewest rows of `width` pixels worth a band of their own.
inline int RowsABand(int width) { return width > 0 ? (kPixelsABand + width - 1) / width : kPixelsABand; }

// Runs band over [0, rows) on the pool, or all at once on the caller without
// one.
inline void ForRowBands(RowPool* pool, int rows, const std::function<void(int first, int last)>& band,
                        int min_rows = 16) {
  if (pool) {
    pool->Run(rows, band, min_rows);
  } else if (rows > 0) {
    band(0, rows);
  }
}

// Runs band over rows [0, work.size()) in bands of about equal work, where
// work[y] is row y's in pixels of a plain pass: as many bands as are worth
// a thread, at most the pool's threads. Without a pool, or when one band
// will do, all rows at once on the caller. For frames whose work gathers
// in a few rows, where bands of equal rows would leave most threads idle.
void ForWorkBands(RowPool* pool, const std::vector<int>& work, const std::function<void(int first, int last)>& band);

}  // namespace diascope
