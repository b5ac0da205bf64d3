// Replaces the plug-in's allocator (src/plugin_memory.cpp) in the test
// executable: the linker takes these definitions and leaves that file out.
#include "test_memory.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "plugin_memory.h"

namespace {

// Maps each outstanding block to its requested size. qxnego_free uses this size to know how many
// bytes to inspect.
std::map<void*, std::size_t> g_live;
std::vector<test_memory::FreedBlock> g_freed;
std::size_t g_live_bytes = 0;
std::size_t g_peak_bytes = 0;
int g_allocations = 0;
// Counts down the allocations left before a forced failure. Zero means no failure is armed.
int g_fail_at = 0;

void* track(void* p, std::size_t size) {
    if (p != nullptr) {
        g_live[p] = size;
        g_live_bytes += size;
        if (g_live_bytes > g_peak_bytes) g_peak_bytes = g_live_bytes;
    }
    return p;
}

bool should_fail() {
    ++g_allocations;
    // With fail_allocation(3) the third attempt fails and later ones succeed, because g_fail_at
    // then stays 0. Failed attempts still count in g_allocations.
    if (g_fail_at > 0 && --g_fail_at == 0) {
        return true;
    }
    return false;
}

}  // namespace

namespace test_memory {

void reset() {
    g_live.clear();
    g_live_bytes = 0;
    g_peak_bytes = 0;
    g_freed.clear();
    g_allocations = 0;
    g_fail_at = 0;
}

void fail_allocation(int n) {
    g_fail_at = n;
}

int allocations() {
    return g_allocations;
}

int live_blocks() {
    return (int)g_live.size();
}

std::size_t live_bytes() {
    return g_live_bytes;
}

std::size_t peak_bytes() {
    return g_peak_bytes;
}

void reset_peak() {
    g_peak_bytes = g_live_bytes;
}

const std::vector<FreedBlock>& freed() {
    return g_freed;
}

}  // namespace test_memory

extern "C" void* qxnego_malloc(size_t size) {
    return should_fail() ? nullptr : track(std::malloc(size), size);
}

extern "C" void* qxnego_calloc(size_t count, size_t size) {
    return should_fail() ? nullptr : track(std::calloc(count, size), count * size);
}

extern "C" void qxnego_free(void* p) {
    if (p == nullptr) {
        return;
    }
    auto it = g_live.find(p);
    // A pointer these allocators did not hand out gets size 0, so it is recorded as wiped without
    // any byte being read.
    std::size_t size = it != g_live.end() ? it->second : 0;
    bool wiped = true;
    for (std::size_t i = 0; i < size; ++i) {
        wiped = wiped && static_cast<unsigned char*>(p)[i] == 0;
    }
    // Records whether every byte of the block was zero when it was freed, so tests can check that
    // a block was cleared before release.
    g_freed.push_back({size, wiped});
    if (it != g_live.end()) {
        g_live_bytes -= it->second;
        g_live.erase(it);
    }
    std::free(p);
}
