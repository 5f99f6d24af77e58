// A few threads for the CPU-heavy half of an export (replaying pages, encoding files), so
// the calling thread can go on drawing the next page while earlier ones are written.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host::output {

class WorkerPool {
public:
    // threads may be 0: then parallelFor runs on the caller alone and post runs at once.
    explicit WorkerPool(unsigned threads);
    // Runs what is still queued, then joins.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned size() const { return unsigned(threads_.size()); }
    void post(std::function<void()> task);
    // Runs one queued task on the calling thread; false when none waits. Lets a thread that
    // has nothing else to do until the pool is done lend a hand.
    bool runPending();
    // body(i) for every i below n, on the pool and on the calling thread, returning when all
    // are done; rethrows the first exception. The caller claims items itself and waits only
    // for items already running, so a task of this pool may call it without deadlock.
    void parallelFor(std::size_t n, const std::function<void(std::size_t)>& body);

    // The export's pool: the stored worker count, else one less than the cores, at most 4.
    static WorkerPool& shared();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Worker count for exports: a stored ExportWorkers value (0..16) under the output key, or
// the cores less one, at most 4.
unsigned exportWorkerCount();

} // namespace host::output
