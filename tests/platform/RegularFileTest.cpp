// Reading a bounded regular file: every reason a file is not read, and the descriptor owner.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

namespace nimbo {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "regularfile-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so the pattern must be a writable
        // string, and it names the folder only after the call succeeded.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
        dir = pattern;
    }
    void TearDown() override {
        // The error code overload reports a failed removal instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The letters repeat every 26 bytes, so a size of 28 ends in "ab". The expected bytes can be
    // made again from the size alone.
    static std::string Content(std::size_t size) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
        return text;
    }
    std::string Write(const std::string& name, std::size_t size) {
        const std::string path = (dir / name).string();
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the caller gets the path and reads the file.
        std::ofstream(path, std::ios::binary) << Content(size);
        return path;
    }

    fs::path dir;
};

TEST_F(RegularFileTest, ReadsAWholeFileUpToTheLimit) {
    constexpr std::size_t kLimit = 100;
    // The limit is inclusive: 100 bytes are read with a limit of 100, while 101 bytes are refused
    // and hand back no part of the content.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, kLimit}) {
        const RegularFile file = ReadRegularFile(Write("f" + std::to_string(size), size), kLimit);
        EXPECT_EQ(file.status, RegularFileStatus::Read) << size;
        EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), Content(size)) << size;
    }
    const RegularFile tooLarge = ReadRegularFile(Write("big", kLimit + 1), kLimit);
    EXPECT_EQ(tooLarge.status, RegularFileStatus::TooLarge);
    EXPECT_TRUE(tooLarge.bytes.empty());
}

TEST_F(RegularFileTest, TellsWhyAPathIsNoRegularFile) {
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dangling = (dir / "dangling").string();
    // The target is never created. Opening follows the link, so the result is that of the target,
    // Missing, although the link itself exists.
    fs::create_symlink(dir / "nothing", dangling);
    // A socket cannot be opened at all; it is still named for what it is.
    const std::string socketPath = (dir / "socket").string();
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because strcpy also writes the terminating zero into the fixed array
    // sun_path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket's entry in the folder; nobody has to listen on it for the
    // path to exist.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        std::string path;
        RegularFileStatus status;
    };
    for (const Case& c : {Case{(dir / "missing").string(), RegularFileStatus::Missing},
                          Case{dangling, RegularFileStatus::Missing},
                          Case{dir.string(), RegularFileStatus::Folder},
                          Case{fifo, RegularFileStatus::NotRegular},  // without a writer: must not block
                          Case{socketPath, RegularFileStatus::NotRegular},
                          Case{"/dev/null", RegularFileStatus::NotRegular}}) {
        const RegularFile file = ReadRegularFile(c.path, 100);
        EXPECT_EQ(file.status, c.status) << c.path;
        EXPECT_TRUE(file.bytes.empty()) << c.path;
    }
    ::close(sock);
}

TEST_F(RegularFileTest, AFileYieldingOtherThanItsSizeIsChanged) {
    // Files under /proc state a size of 0 and yield more: the same as a file that grew.
    const std::string path = "/proc/self/status";
    struct stat st {};
    // The case rests on a stated size of 0, so it is skipped where the file is absent or states a
    // real size.
    if (::stat(path.c_str(), &st) != 0 || st.st_size != 0) GTEST_SKIP() << "no /proc here";
    const RegularFile file = ReadRegularFile(path, 1 << 20);
    EXPECT_EQ(file.status, RegularFileStatus::Changed);
    // Changed still hands over the bytes that were read, unlike TooLarge above.
    EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.begin() + 5), "Name:");
    // Growing past the limit while read is refused as too large.
    EXPECT_EQ(ReadRegularFile(path, 4).status, RegularFileStatus::TooLarge);
}

TEST_F(RegularFileTest, AFileThisUserMayNotOpenIsDenied) {
    const std::string path = Write("secret", 10);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Root opens the file in spite of mode 0, so the expected refusal would not come.
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind root";
    EXPECT_EQ(ReadRegularFile(path, 100).status, RegularFileStatus::Denied);
}

TEST(FileDescriptor, ClosesOnceWhetherClosedExplicitlyOrNot) {
    int first = -1;
    {
        FileDescriptor fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        first = fd.get();
        ASSERT_GE(first, 0);
    }
    // F_GETFD fails with -1 on a number that is not open, which makes it a probe for whether the
    // scope's end closed the descriptor.
    EXPECT_EQ(::fcntl(first, F_GETFD), -1);

    int reused = -1;
    {
        FileDescriptor fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        EXPECT_TRUE(fd.Close());
        // The first Close gave the descriptor up, so the second has nothing to close and says so.
        EXPECT_FALSE(fd.Close());
        // The number is free again; the scope's end must not close whoever took it.
        reused = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(reused, 0);
    }
    // open returns the lowest free number, normally the one just closed. Were the owner to close
    // that number again at the scope's end, this probe would give -1.
    EXPECT_NE(::fcntl(reused, F_GETFD), -1);
    ::close(reused);
}

}  // namespace
}  // namespace nimbo
