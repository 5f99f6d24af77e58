/*
 * Runs queued tasks on a fixed set of threads and spreads indexed loops over those threads and the
 * caller. post appends to one queue guarded by mutex_; the threads in run, or a caller of
 * runPending, take from its front, so tasks start in posting order. The mutex is released before a
 * task runs, so a task may itself post more work. parallelFor builds on post but keeps its own
 * counter, lock and condition variable for each call.
 */
#include "host/output/WorkerPool.h"

#include "host/output/SettingsAccess.h"
#include "host/output/codes.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

namespace host::output {

WorkerPool::WorkerPool(unsigned threads) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        // Set under the mutex, so a thread that has just tested the wait condition can't fall
        // asleep and miss the notification below.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void WorkerPool::post(std::function<void()> task) {
    if (threads_.empty()) {
        task();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

bool WorkerPool::runPending() {
    std::function<void()> task;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return false;
        task = std::move(queue_.front());
        queue_.pop_front();
    }
    task();
    return true;
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // The queue decides, not stopping_: threads leave once it is empty, so tasks posted
            // before shutdown still run.
            if (queue_.empty())
                return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // A task must not throw here, since an exception leaving a thread function ends the
        // program.
        task();
    }
}

void WorkerPool::parallelFor(std::size_t n, const std::function<void(std::size_t)>& body) {
    if (n == 0)
        return;
    // Helpers that start after the last item only look at the counter, so the state outlives
    // this call through the shared pointer while body (on the caller's stack) is never
    // touched after it returns.
    struct State {
        std::atomic<std::size_t> next{0};
        std::size_t count = 0;
        const std::function<void(std::size_t)>* body = nullptr;
        std::mutex mutex;
        std::condition_variable allDone;
        std::size_t done = 0;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    state->count = n;
    state->body = &body;
    auto work = [state] {
        for (;;) {
            // Each index goes to one thread. The counter runs past count as every worker makes a
            // last, failing claim.
            std::size_t i = state->next.fetch_add(1);
            if (i >= state->count)
                return;
            std::exception_ptr error;
            try {
                (*state->body)(i);
            } catch (...) {
                // Kept rather than thrown, so a failed item still counts as done and the wait
                // below can end.
                error = std::current_exception();
            }
            std::lock_guard lock(state->mutex);
            if (error && !state->error)
                state->error = error;
            if (++state->done == state->count)
                state->allDone.notify_all();
        }
    };
    // The caller works too, so 3 items on 4 threads need 2 helpers.
    std::size_t helpers = std::min<std::size_t>(threads_.size(), n - 1);
    for (std::size_t i = 0; i < helpers; ++i)
        post(work);
    work();
    std::unique_lock lock(state->mutex);
    state->allDone.wait(lock, [&] { return state->done == state->count; });
    if (state->error)
        std::rethrow_exception(state->error);
}

unsigned exportWorkerCount() {
    try {
        if (auto values = readSettings(setting::outputKey, {setting::exportWorkers}))
            for (auto& [name, value] : *values)
                if (value >= 0 && value <= 16)
                    return unsigned(value);
    } catch (...) {
        // An unreadable store leaves the default.
    }
    // hardware_concurrency may return 0; raising it to 1 keeps cores - 1 from wrapping. One core
    // gives 0 workers, 8 give 4.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(cores - 1, 4u);
}

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool(exportWorkerCount());
    return pool;
}

} // namespace host::output
