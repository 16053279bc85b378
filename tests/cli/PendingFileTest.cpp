/*
 * Checks that a PendingFile gathers new content apart from its target and puts it in place on
 * Commit. The tests prepare a target in a temporary folder, open a pending file for it, and read
 * the target back before Commit, after it, or after the object is destroyed without it. Listing
 * the folder afterwards shows a leftover temporary file as an extra name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/PendingFile.h"

namespace nimbo::cli {
namespace {

namespace fs = std::filesystem;

// The folder name joins the process id and the test name, so test processes running side by side
// do not share files.
class PendingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("nimbo-pending-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    fs::path dir_;
};

const std::vector<std::uint8_t> kBytes{1, 2, 3};

TEST_F(PendingFileTest, CommitReplacesTheTargetAndLeavesNothingElse) {
    Put(Path("out.bin"), "old");
    {
        PendingFile file(Path("out.bin"), PendingFile::Start::Empty);
        file.Write(kBytes);
        // Read between Write and Commit: the new bytes must not have reached the target yet.
        EXPECT_EQ(ReadWholeFile(Path("out.bin")), "old");
        file.Commit();
    }
    EXPECT_EQ(ReadWholeFile(Path("out.bin")), "\x01\x02\x03");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
}

TEST_F(PendingFileTest, WithoutCommitTheTargetStaysAsItWas) {
    Put(Path("kept.cfg"), "old");
    {
        PendingFile kept(Path("kept.cfg"), PendingFile::Start::CopyOfTarget);
        PendingFile fresh(Path("new.cfg"), PendingFile::Start::Empty);
        kept.Write(kBytes);
        fresh.Write(kBytes);
    }
    // Both objects are destroyed by now without a Commit, so new.cfg must not exist at all.
    EXPECT_EQ(ReadWholeFile(Path("kept.cfg")), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"kept.cfg"});
}

TEST_F(PendingFileTest, CopyOfTargetStartsFromTheTargetAndKeepsItsPermissions) {
    Put(Path("out.cfg"), "[Extra]\nKey=1\n");
    ::chmod(Path("out.cfg").c_str(), 0640);
    PendingFile file(Path("out.cfg"), PendingFile::Start::CopyOfTarget);
    EXPECT_EQ(ReadWholeFile(file.Path()), "[Extra]\nKey=1\n");
    file.Commit();
    struct stat st {};
    ASSERT_EQ(::stat(Path("out.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    PendingFile none(Path("absent.cfg"), PendingFile::Start::CopyOfTarget);
    // A missing target counts as an empty one: the pending file can be read although absent.cfg
    // does not exist.
    EXPECT_EQ(ReadWholeFile(none.Path()), "");
}

TEST_F(PendingFileTest, AnUnwritableFolderIsAFileErrorNamingTheTarget) {
    const std::string target = Path("missing/out.bin");
    try {
        PendingFile file(target, PendingFile::Start::Empty);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + target);
    }
    EXPECT_THROW(ReadWholeFile(Path("missing.bin")), FileError);
    // On Linux a folder can be opened for reading and fails at the read itself, so checking the
    // open alone would miss this case.
    EXPECT_THROW(ReadWholeFile(dir_.string()), FileError);
}

}  // namespace
}  // namespace nimbo::cli
