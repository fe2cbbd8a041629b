// Memory given back once the watched state has been quiet for a while.
#include "app/memory_release.hpp"
#include "fixtures/event_loop.hpp"

#include <QAction>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vesklar;
using vesklar::testing::waitFor;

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
    MemoryRelease release(&source, 200ms);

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

    // Changes keep coming: nothing is released while they do.
    for (int i = 0; i < 5; ++i) {
        source.change();
        QTest::qWait(60);
    }
    EXPECT_GT(residentMB(), before - 16);
    EXPECT_TRUE(waitFor([&] { return residentMB() < before - 48; }, 2000));
    std::free(pin);
}
