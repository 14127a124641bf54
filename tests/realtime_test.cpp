// Proves the audio path allocates nothing: this binary replaces malloc and
// operator new and counts every allocation made on the thread under watch.
// Not built with sanitizers, which own these symbols themselves.
#include "lib/clipper_plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

thread_local bool watching = false;
thread_local std::size_t allocations = 0;

void note_allocation() {
    if (watching) ++allocations;
}

struct Watch {
    Watch() {
        allocations = 0;
        watching = true;
    }
    ~Watch() { watching = false; }
    std::size_t count() const { return allocations; }
};

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    note_allocation();
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    note_allocation();
    return __libc_realloc(pointer, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note_allocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    note_allocation();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : ENOMEM;
}
void free(void* pointer) {
    note_allocation();
    __libc_free(pointer);
}
}

void* operator new(std::size_t size) {
    note_allocation();
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    note_allocation();
    if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* p) noexcept {
    note_allocation();
    __libc_free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }

namespace {

TEST(Realtime, CounterSeesAllocations) {
    Watch watch;
    std::vector<int> vector(10);
    void* raw = std::malloc(16);
    std::free(raw);
    EXPECT_GE(watch.count(), 3u);
}

TEST(Realtime, ProcessNeverAllocates) {
    ClipperPlugin plugin;
    ClipperParams& params = *plugin.params();
    params.activate(48000.0f);
    std::vector<float> left(512), right(512);
    float* channels[] = {left.data(), right.data()};

    Watch watch;
    // 100 blocks fill the scope ring past its capacity; changes keep ramps running.
    for (int block = 0; block < 100; ++block) {
        for (std::size_t i = 0; i < left.size(); ++i) left[i] = right[i] = static_cast<float>(i % 64) / 16.0f - 2.0f;
        if (block % 3 == 0) {
            params.gain.set_normalized(static_cast<float>(block % 10) / 10.0f);
            params.clip_amount.set_normalized(static_cast<float>(block % 7) / 7.0f);
            params.softness.set_normalized(static_cast<float>(block % 5) / 5.0f);
        }
        plugin.process(channels, 2, 256);
        plugin.process(channels + 1, 1, 256);
        plugin.process(nullptr, 0, 64);
    }
    EXPECT_EQ(watch.count(), 0u);
}

}  // namespace
