#include "host/output/DeviceContexts.h"

#include "host/com/Error.h"

#include <map>
#include <mutex>
#include <string>

namespace host::output {

namespace {
struct Table {
    std::mutex mutex;
    std::map<std::uint32_t, DeviceContext> open;
    // Starts away from 0 and from small numbers so a stray integer is not taken for an id.
    std::uint32_t next = 0x00D0C001u;
};

Table& table() {
    static Table t;
    return t;
}

[[noreturn]] void badContext(std::uint32_t id) {
    throw host::Error(E_OUTPUT_BADCONTEXT, "host_output",
                      "Device context " + std::to_string(id) + " is not open");
}
} // namespace

std::uint32_t openDeviceContext(const DeviceContext& context) {
    if (!context.cairo)
        throw host::Error(E_POINTER, "host_output", "Object not set");
    auto& t = table();
    std::lock_guard lock(t.mutex);
    std::uint32_t id = t.next++;
    if (t.next == 0)
        t.next = 1;
    t.open.emplace(id, context);
    return id;
}

const DeviceContext& deviceContext(std::uint32_t id) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.open.find(id);
    if (it == t.open.end())
        badContext(id);
    // std::map nodes stay put until erased, so the reference outlives the lock.
    return it->second;
}

void closeDeviceContext(std::uint32_t id) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    if (t.open.erase(id) == 0)
        badContext(id);
}

std::vector<std::uint32_t> liveDeviceContexts() {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    std::vector<std::uint32_t> ids;
    for (auto& [id, context] : t.open)
        ids.push_back(id);
    return ids;
}

} // namespace host::output
