// The library's count of live objects and factory locks; DllCanUnloadNow reads it.
#pragma once

#include <atomic>

struct KoltModule {
    static void lock() { count().fetch_add(1, std::memory_order_relaxed); }
    static void unlock() { count().fetch_sub(1, std::memory_order_relaxed); }
    static long liveCount() { return count().load(std::memory_order_relaxed); }

private:
    static std::atomic<long>& count() {
        static std::atomic<long> n{0};
        return n;
    }
};
