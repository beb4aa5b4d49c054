#include "SourceTree.h"

#include "engine/assets/BundleCache.h"
#include "engine/scene/Log.h"
#include "support/DiskFull.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

// A downloaded bundle stored while the disk is full (a child process that may
// write only 64 KiB per file): the store fails and says so, and the version
// cached before stays whole and nothing half-written is left beside it.
TEST(BundleCacheFault, AFullDiskKeepsTheCachedVersionAndReportsTheError) {
    test::TempDir dir;
    BundleCache cache(dir / "cache");
    const std::vector<uint8_t> v1(1000, 1), v2(256 * 1024, 2);
    ASSERT_TRUE(cache.store("ui/main", "v1", v1));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::test::fillDiskAt(64 * 1024);
        log::setConsole(false);
        log::ScopedCapture log;
        const bool stored = cache.store("ui/main", "v2", v2);
        bool reported = false;
        for (const std::string& text : log->texts())
            reported |= text.rfind("BundleCache: cannot write", 0) == 0;
        ::_exit(stored ? 1 : reported ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the store claimed success; 2: nothing was logged";
    EXPECT_EQ(cache.load("ui/main", "v1"), v1);
    EXPECT_FALSE(cache.contains("ui/main", "v2"));
    std::vector<std::string> files;
    for (const auto& item : fs::directory_iterator(cache.pathOf("ui/main", "v1").parent_path()))
        files.push_back(item.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"v1"});
}

}  // namespace
}  // namespace engine
