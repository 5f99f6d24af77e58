// The library's count of live objects and factory locks, and whether it made a form (Qt keeps
// pointers into the code of every widget class, so from then on the library stays loaded);
// DllCanUnloadNow reads both.
#pragma once

#include "host/com/ComObject.h"

#include <atomic>

namespace kolt {

struct FrontEndModule : host::com::ModuleCount<FrontEndModule> {
    static void formMade() { forms().store(true, std::memory_order_relaxed); }
    static bool madeForms() { return forms().load(std::memory_order_relaxed); }
    static bool mayUnload() { return liveCount() == 0 && !madeForms(); }

private:
    static std::atomic<bool>& forms() {
        static std::atomic<bool> made{false};
        return made;
    }
};

} // namespace kolt
