// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// A process that loads a module with thread_local variables ends with a
// working leak check, wherever the heap puts the module's TLS block: each
// child process loads the module after a different number of allocations of
// that block's size, so one in every 64 places it 16 bytes past a page
// boundary, where the sanitizer runtime's __tls_get_addr hook misreads it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int PLACES = 128;
// Kept reachable for the leak check.
void* kept[PLACES];

// The child: `allocations` blocks of the TLS block's size, then the module
// and its block on this thread. Exits 0 through the leak check, or 2 or 3 when
// the module does not load; 16 added when the block sat 16 bytes past a page.
[[noreturn]] void load_after(int allocations) {
    for (int i = 0; i < allocations; ++i) kept[i] = std::malloc(48);
    void* module = dlopen(TARNWICK_DYNAMIC_TLS_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) std::_Exit(2);
    auto* block_of = reinterpret_cast<void* (*)()>(dlsym(module, "dynamic_tls_block"));
    if (block_of == nullptr) std::_Exit(3);
    const auto address = reinterpret_cast<std::uintptr_t>(block_of());
    std::exit(address % 4096 == 16 ? 16 : 0);
}

TEST(DynamicTls, TheLeakCheckAtExitSurvivesEveryPlaceOfTheBlock) {
    int at_the_misread_place = 0;
    for (int allocations = 0; allocations < PLACES; ++allocations) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) load_after(allocations);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "after " << allocations << " allocations: signal " << WTERMSIG(status);
        ASSERT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 16)
            << "after " << allocations << " allocations: exit status " << WEXITSTATUS(status);
        if (WEXITSTATUS(status) == 16) ++at_the_misread_place;
    }
    EXPECT_GT(at_the_misread_place, 0) << "no child put the block where the hook misreads it";
}

}  // namespace
