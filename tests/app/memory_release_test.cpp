// Memory given back once the watched state has been quiet for a while, on virtual time.
#include "app/memory_release.hpp"
#include "fixtures/fake_scheduler.hpp"

#include <QAction>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vesklar;

namespace {

double residentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

// A state that announces edits with a changed() signal, as the program's state does.
struct Source : QAction {
    void change() { setText(text() + "x"); }
};

} // namespace

TEST(MemoryRelease, FreedHeapPagesGoBackOnlyOnceTheSourceIsQuiet) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed pages in quarantine";
#endif
    using namespace std::chrono_literals;
    Source source;
    vesklar::testing::FakeScheduler clock;
    MemoryRelease release(&source, clock, 200ms);

    // 64 MB freed in the middle of the heap, held there by the last block: the allocator keeps
    // such pages on its own.
    std::vector<char*> blocks;
    for (int i = 0; i < 2048; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(32 << 10)));
        std::memset(blocks.back(), 1, 32 << 10);
    }
    char* pin = blocks.back();
    blocks.pop_back();
    const double before = residentMB();
    for (char* b : blocks)
        std::free(b);
    ASSERT_GT(residentMB(), before - 16) << "the allocator gave the pages back by itself";

    // Changes keep coming: nothing is released while they do, nor until the last one is
    // `quiet` old.
    for (int i = 0; i < 5; ++i) {
        source.change();
        clock.advance(150ms);
    }
    clock.advance(49ms);
    EXPECT_GT(residentMB(), before - 16);
    clock.advance(1ms);
    EXPECT_LT(residentMB(), before - 48);
    EXPECT_EQ(clock.pending(), 0u) << "released once";
    std::free(pin);
}
