/*
 * Packs archives with ZipMaker, unpacks them with Zipper and checks the output folder, the error
 * text and the absence of temporaries. Many tests go through unzip, which waits for the end and
 * expects the archive to be gone, so a loop over cases packs a new one each time. Entries are
 * handled in archive order: a refused or failed entry leaves those before it in place and lets
 * none after it through. Two tests extract in a forked child under a file size limit, once to get
 * a failed write and once to be killed in the middle of one.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "ZipFixture.h"
#include "resources/ZipExtraction.h"
#include "resources/Zipper.h"
#include "support/ZipDamage.h"

namespace city::test {
namespace {

namespace fs = std::filesystem;

class ZipperTest : public ::testing::Test {
protected:
    ZipperTest() {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("city-zipper-" + std::to_string(random()));
        // Lies next to the output folder under the same root, so an entry that climbs out lands
        // where the tests can see it.
        fs::create_directories(root_ / "outside");
    }
    ~ZipperTest() override {
        std::error_code error;
        fs::remove_all(root_, error);
    }

    fs::path archive() const { return root_ / "pack.zip"; }
    // Not created by the fixture, so the extraction has to make it unless a test has done so.
    fs::path out() const { return root_ / "out"; }
    fs::path outside() const { return root_ / "outside"; }

    // Unpacks and waits through the handle, as a script's last step would.
    std::unique_ptr<Zipper> unzip() {
        auto zipper = std::make_unique<Zipper>(archive().string(), out().string());
        zipper->UnZipFile()->EndInvode();
        EXPECT_TRUE(zipper->isDone());
        // Progress reaches 1 after a failure too, as tests that expect an error also come through
        // here.
        EXPECT_EQ(zipper->progress(), 1.0f);
        EXPECT_FALSE(fs::exists(archive())) << "the archive goes in every case";
        return zipper;
    }
    // No temporary of an unfinished file is left anywhere under the root.
    void expectNoTemporaries() const {
        for (const auto& file : filesUnder(root_))
            EXPECT_EQ(file.find(".part-"), std::string::npos) << file;
    }

    fs::path root_;
};

TEST_F(ZipperTest, FoldersAndFilesLandInTheOutputFolder) {
    // top.bin is stored as it is and the other files are compressed, so both ways of reading an
    // entry are used.
    ZipMaker(archive())
        .folder("a/")
        .file("a/b.txt", "bee")
        .file("top.bin", noise(200000), false)
        .file("deep/er/c.txt", std::string(300000, 'c'))
        .close();
    const auto zipper = unzip();
    EXPECT_FALSE(zipper->isError()) << zipper->error();
    EXPECT_EQ(zipper->error(), "");
    EXPECT_TRUE(fs::is_directory(out() / "a"));
    EXPECT_EQ(readWhole(out() / "a/b.txt"), "bee");
    EXPECT_EQ(readWhole(out() / "top.bin"), noise(200000));
    EXPECT_EQ(readWhole(out() / "deep/er/c.txt"), std::string(300000, 'c'))
        << "folders without entries of their own are made on the way";
    EXPECT_EQ(filesUnder(out()), (std::vector<std::string>{"a/b.txt", "deep/er/c.txt", "top.bin"}));
    expectNoTemporaries();
}

TEST_F(ZipperTest, FilesAlreadyThereAreReplacedWhole) {
    // Much longer than the new content: writing over it in place without cutting it would leave
    // 99997 old bytes behind the three new ones.
    writeWhole(out() / "a/b.txt", std::string(100000, 'o'));
    ZipMaker(archive()).file("a/b.txt", "new").file("c.txt", "c").close();
    const auto zipper = unzip();
    EXPECT_FALSE(zipper->isError()) << zipper->error();
    EXPECT_EQ(readWhole(out() / "a/b.txt"), "new");
    EXPECT_EQ(filesUnder(out()), (std::vector<std::string>{"a/b.txt", "c.txt"}));
}

// The 4 signature bytes and 18 zero bytes make up the 22-byte end record of an archive with no
// entries and no comment.
TEST_F(ZipperTest, AnEmptyArchiveMakesTheFolderAndNothingElse) {
    // libzip writes no file for an archive without entries: the end record alone.
    writeWhole(archive(), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const auto zipper = unzip();
    EXPECT_FALSE(zipper->isError()) << zipper->error();
    EXPECT_TRUE(fs::is_directory(out()));
    EXPECT_TRUE(filesUnder(out()).empty());
}

TEST_F(ZipperTest, AMissingArchiveEndsInAnError) {
    // No archive was written, so the failure has to come from opening it, and the error has to
    // name its path.
    const auto zipper = unzip();
    EXPECT_TRUE(zipper->isError());
    EXPECT_NE(zipper->error().find(archive().string()), std::string::npos) << zipper->error();
}

TEST_F(ZipperTest, TheHandleReportsCompletion) {
    ZipMaker(archive()).file("x.txt", "x").close();
    Zipper zipper(archive().string(), out().string());
    // Nothing runs before UnZipFile is called, so a new zipper shows no progress.
    EXPECT_FALSE(zipper.isDone());
    EXPECT_EQ(zipper.progress(), 0.0f);
    const auto handle = zipper.UnZipFile();
    EXPECT_EQ(zipper.UnZipFile(), handle) << "one extraction per zipper";
    handle->EndInvode();
    EXPECT_TRUE(handle->IsCompleted());
    EXPECT_TRUE(zipper.isDone());
    EXPECT_EQ(readWhole(out() / "x.txt"), "x");
}

// Names that would land outside the output folder are refused before a byte
// is written, wherever in the archive they stand.
TEST_F(ZipperTest, EntriesLeadingOutOfTheFolderAreRefused) {
    const std::string outsideFile = (outside() / "evil.txt").string();
    struct Case {
        const char* label;
        std::function<void(ZipMaker&)> add;
        std::string named;  // the error names this entry
    };
    // "a/../../outside" goes one step down and two up, so it leaves the folder although its first
    // step lies inside. Backslashes count as separators too, which makes "..\\outside" the same
    // kind of name.
    const Case cases[] = {
        {"parent step", [](ZipMaker& z) { z.file("../outside/evil.txt", "evil"); },
         "../outside/evil.txt"},
        {"parent steps inside", [](ZipMaker& z) { z.file("a/../../outside/evil.txt", "evil"); },
         "a/../../outside/evil.txt"},
        {"backslash steps", [](ZipMaker& z) { z.file("..\\outside\\evil.txt", "evil"); },
         "..\\outside\\evil.txt"},
        {"absolute", [&](ZipMaker& z) { z.file(outsideFile, "evil"); }, outsideFile},
        {"drive letter", [](ZipMaker& z) { z.file("C:/evil.txt", "evil"); }, "C:/evil.txt"},
        {"folder up", [](ZipMaker& z) { z.folder("../outside/made/"); }, "../outside/made/"},
        {"symbolic link", [&](ZipMaker& z) { z.link("ln", outside().string()); }, "ln"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the case before left, so the file list checked below comes from this archive
        // alone.
        fs::remove_all(out());
        ZipMaker maker(archive());
        maker.file("first.txt", "1");
        c.add(maker);
        maker.file("last.txt", "2");
        maker.close();
        const auto zipper = unzip();
        EXPECT_TRUE(zipper->isError());
        EXPECT_NE(zipper->error().find(c.named), std::string::npos) << zipper->error();
        EXPECT_TRUE(filesUnder(outside()).empty());
        EXPECT_FALSE(fs::exists(root_ / "made"));
        EXPECT_EQ(filesUnder(out()), std::vector<std::string>{"first.txt"})
            << "what came before stays, nothing after the refused entry";
        // filesUnder follows a link when it asks for a folder and would leave this one out of its
        // list, so the link is looked for by name.
        EXPECT_FALSE(fs::is_symlink(out() / "ln"));
    }
}

TEST_F(ZipperTest, AFolderLinkedOutOfTheOutputIsNotFollowed) {
    fs::create_directories(out());
    // The entry's name is harmless in itself here. The way out is a link that already lies in the
    // output folder before the extraction starts.
    fs::create_directory_symlink(outside(), out() / "linked");
    ZipMaker(archive()).file("linked/evil.txt", "evil").close();
    const auto zipper = unzip();
    EXPECT_TRUE(zipper->isError());
    EXPECT_NE(zipper->error().find("symbolic link"), std::string::npos) << zipper->error();
    EXPECT_TRUE(filesUnder(outside()).empty());
}

// Reads a little-endian field, as zip headers store them; at + 3 must lie inside the vector. The
// top byte is widened first, since shifting a plain int by 24 could run into its sign bit.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // The lowest byte goes first: 1000, or 0x3E8, is written as E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Changes the uncompressed size the local and the central header claim.
std::vector<uint8_t> claimSize(std::vector<uint8_t> bytes, uint32_t size) {
    // Tries each position for a header signature. The size stands at offset 22 in a local header
    // and at 24 in a central one. A central header is at least 46 bytes long, and stopping that
    // far from the end keeps the reads and writes inside the vector.
    for (size_t at = 0; at + 46 <= bytes.size(); ++at) {
        if (le32(bytes, at) == 0x04034b50) put32(bytes, at + 22, size);
        if (le32(bytes, at) == 0x02014b50) put32(bytes, at + 24, size);
    }
    return bytes;
}

void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    writeWhole(file, std::string(bytes.begin(), bytes.end()));
}

// A damaged archive ends in an error with its text; no damaged entry is left
// looking whole, and nothing is left half-written.
TEST_F(ZipperTest, DamagedArchivesEndInAnErrorAndLeaveNoBrokenFile) {
    struct Case {
        const char* label;
        std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;
    };
    // Cutting 30 bytes takes away the 22-byte end record and the last 8 bytes of the directory
    // before it. The entry really holds 50000 bytes: one false size claims almost 4 GiB, the other
    // only 1000, and the extraction has to notice the mismatch both ways.
    const Case cases[] = {
        {"truncated", [](auto b) { return decltype(b)(b.begin(), b.begin() + b.size() / 2); }},
        {"directory cut off", [](auto b) { return decltype(b)(b.begin(), b.end() - 30); }},
        {"flipped byte", [](auto b) { return ::test::flipInsideZipEntry(std::move(b), "data"); }},
        {"claims a bomb's size", [](auto b) { return claimSize(std::move(b), 0xFFFFFF00u); }},
        {"claims less than it holds", [](auto b) { return claimSize(std::move(b), 1000); }},
        {"garbage", [](auto b) { return decltype(b)(b.size(), 0x5a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out());
        ZipMaker(archive()).file("data.bin", std::string(50000, 'd')).close();
        writeBytes(archive(), c.damage(readBytes(archive())));
        const auto zipper = unzip();
        EXPECT_TRUE(zipper->isError());
        EXPECT_FALSE(zipper->error().empty());
        EXPECT_FALSE(fs::exists(out() / "data.bin"));
        expectNoTemporaries();
    }
}

// Runs `body` in a child process limited to files of `limit` bytes; its exit
// status comes back.
int inChildWithFileLimit(rlim_t limit, bool ignoreSignal, const std::function<int()>& body) {
    // The limit goes to a child because a process without privileges cannot raise its hard limit
    // again, and the tests that follow would be stuck with it.
    const pid_t child = ::fork();
    if (child == 0) {
        // With the signal ignored, a write beyond the limit returns an error, as on a full disk.
        // Left alone, SIGXFSZ kills the process at that write.
        if (ignoreSignal) ::signal(SIGXFSZ, SIG_IGN);
        rlimit bound{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &bound);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // This is the raw wait status, to be read with WIFEXITED or WIFSIGNALED first.
    return status;
}

// A full disk (writes beyond the size limit fail) ends in an error; the file
// that was already there keeps its old bytes.
TEST_F(ZipperTest, AFullDiskEndsInAnErrorAndKeepsTheOldFile) {
    // big.bin holds 1 MiB of noise stored uncompressed, four times the limit of 262144 bytes, so
    // its write fails partway while small.txt fits easily.
    ZipMaker(archive())
        .file("small.txt", "small")
        .file("big.bin", noise(1 << 20), false)
        .file("after.txt", "after")
        .close();
    writeWhole(out() / "big.bin", "old data");
    const int status = inChildWithFileLimit(256 << 10, true, [this] {
        Zipper zipper(archive().string(), out().string());
        // Called directly instead of through the handle of UnZipFile, so the result can be read as
        // soon as it returns.
        zipper.ExecuteUnZip(archive().string(), out().string());
        const bool named = zipper.error().find("big.bin") != std::string::npos;
        // Exit status 10 stands for all three conditions together; the parent sees no more detail
        // than that.
        return zipper.isDone() && zipper.isError() && named ? 10 : 11;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
    EXPECT_EQ(readWhole(out() / "big.bin"), "old data");
    EXPECT_EQ(readWhole(out() / "small.txt"), "small");
    EXPECT_FALSE(fs::exists(out() / "after.txt"));
    expectNoTemporaries();
}

// The process dies in the middle of writing a file: what is left under the
// file's name is the old file, never a cut copy.
TEST_F(ZipperTest, AKillWhileWritingLeavesNoFileThatLooksWhole) {
    ZipMaker(archive()).file("small.txt", "small").file("big.bin", noise(1 << 20), false).close();
    writeWhole(out() / "big.bin", "old data");
    const int status = inChildWithFileLimit(256 << 10, false, [this] {
        Zipper(archive().string(), out().string()).ExecuteUnZip(archive().string(), out().string());
        // Reached only if the limit did not kill the child; the parent would then see a normal
        // exit and fail.
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the size limit's signal ends the child mid-write";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(readWhole(out() / "big.bin"), "old data");
    // A whole file whose rename was still pending may be missing; never cut.
    if (fs::exists(out() / "small.txt")) {
        EXPECT_EQ(readWhole(out() / "small.txt"), "small");
    }
    // A killed process cleans nothing up, so temporaries may remain here, unlike after an error.
    // Their names start with a dot and contain ".part-", so they cannot be taken for finished
    // files.
    for (const auto& file : filesUnder(out()))
        EXPECT_TRUE(file == "big.bin" || file == "small.txt" ||
                    (file.front() == '.' && file.find(".part-") != std::string::npos))
            << file;
}

TEST(ZipPlaceTest, NamesMapUnderTheFolder) {
    const fs::path out = "/data/out";
    // A single dot and a doubled slash drop out, so "./a//b" becomes "a/b", and a backslash
    // separates folders just as a slash does.
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "/data/out/a.txt"},      {"a/b/c.txt", "/data/out/a/b/c.txt"},
        {"./a//b", "/data/out/a/b"},       {"a/", "/data/out/a"},
        {"a\\b.txt", "/data/out/a/b.txt"},
    };
    for (const auto& [name, place] : cases)
        EXPECT_EQ(ZipExtraction::placeOf(out, name), fs::path(place)) << name;
    // Names that stand for the folder itself, such as "." and "./", are refused along with those
    // that leave it. "a/../../b" goes up one step more than it went down.
    for (const char* refused : {"", "/", "..", "a/../../b", "/etc/x", "\\x", "C:x", ".", "./"})
        EXPECT_THROW(ZipExtraction::placeOf(out, refused), ZipError) << refused;
}

}  // namespace
}  // namespace city::test
