// The library's count of live objects and factory locks, and whether it made a form (Qt keeps
// pointers into the code of every widget class, so from then on the library stays loaded);
// DllCanUnloadNow reads both.
#pragma once

#include <atomic>

namespace kolt {

struct FrontEndModule {
    static void lock() { count().fetch_add(1, std::memory_order_relaxed); }
    static void unlock() { count().fetch_sub(1, std::memory_order_relaxed); }
    static long liveCount() { return count().load(std::memory_order_relaxed); }
    static void formMade() { forms().store(true, std::memory_order_relaxed); }
    static bool madeForms() { return forms().load(std::memory_order_relaxed); }

private:
    static std::atomic<long>& count() {
        static std::atomic<long> n{0};
        return n;
    }
    static std::atomic<bool>& forms() {
        static std::atomic<bool> made{false};
        return made;
    }
};

} // namespace kolt
