// The Windows side of reading and replacing files: UTF-16 names, what is no disk file,
// a replacement that either happens whole or leaves the old file whole, and the lock on a
// file that a program keeps in memory.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h: the security functions need its types.
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileIdentity.h"
#include "platform/FileLock.h"
#include "platform/RegularFile.h"
#include "platform/WideText.h"

namespace nimbo {
namespace {

namespace fs = std::filesystem;

// The functions under test take UTF-8 names, while a Windows path holds UTF-16.
std::string Utf8(const fs::path& path) { return Utf8FromWide(path.wstring()); }

// Only a view: the text must outlive it. A string made from a literal in the argument lives until
// the end of the full expression, long enough for the call it is passed to but not for a stored
// span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Content(const fs::path& path) {
    const RegularFile file = ReadRegularFile(Utf8(path), 1 << 20);
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void. After a failure the caller still gets whatever bytes there are.
    EXPECT_EQ(file.status, RegularFileStatus::Read) << Utf8(path);
    return std::string(file.bytes.begin(), file.bytes.end());
}

// The DACL's entries as SDDL, to compare protections.
std::wstring Dacl(const fs::path& path) {
    DWORD needed = 0;
    // Called with no buffer, this fails but stores the size needed. The second call fills a buffer
    // of that size. A failure at either step gives "?", which contains none of the entries the
    // tests search for.
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<std::uint8_t> sd(needed);
    if (needed == 0 || !GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, sd.data(), needed, &needed)) return L"?";
    wchar_t* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(sd.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr)) {
        return L"?";
    }
    // The system allocated the text, so it is copied before LocalFree gives it back.
    std::wstring result(text);
    LocalFree(text);
    return result;
}

std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD needed = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    // The Sid pointer in TOKEN_USER points into this same buffer, so the buffer has to live until
    // the SID was converted to text. The token may be closed before that, as the data has already
    // been copied out of it.
    std::vector<std::uint8_t> user(needed);
    GetTokenInformation(token, TokenUser, user.data(), needed, &needed);
    CloseHandle(token);
    wchar_t* sid = nullptr;
    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid);
    std::wstring result(sid);
    LocalFree(sid);
    return result;
}

class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps runs that share the temporary folder out of each other's files.
        std::random_device random;
        // A user's documents folder with a letter outside every 8-bit code page's ASCII.
        dir = fs::path(::testing::TempDir()) / ("seams-" + std::to_string(random())) / L"Zo\u00eb" / L"Documents";
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // `dir` ends in seams-N/Zoë/Documents, so two parents up is seams-N, and the whole tree
        // made by SetUp goes.
        fs::remove_all(dir.parent_path().parent_path(), ec);
    }
    std::vector<fs::path> Entries() const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
        // The order of a directory iteration is unspecified; sorting lets the tests compare with a
        // fixed list. Hidden files are listed too, so a leftover companion file shows up.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

TEST_F(WindowsFiles, ANonAsciiNameIsWrittenReplacedAndRead) {
    const fs::path file = dir / L"Stacja \u0141\u00f3d\u017a.cfg";
    // The first call creates the file and the second replaces it, so both ways through
    // ReplaceFileContent meet a name that is not ASCII.
    ASSERT_TRUE(ReplaceFileContent(Utf8(file), Bytes("[A]\r\nk=1\r\n")));
    EXPECT_EQ(Content(file), "[A]\r\nk=1\r\n");
    ASSERT_TRUE(ReplaceFileContent(Utf8(file), Bytes("[A]\r\nk=2\r\n")));
    EXPECT_EQ(Content(file), "[A]\r\nk=2\r\n");
    EXPECT_EQ(Entries(), std::vector<fs::path>{file.filename()}) << "a temporary file was left behind";
}

TEST_F(WindowsFiles, ReadingRefusesWhatIsNoFileAndWhatIsTooLarge) {
    const fs::path big = dir / L"big.bin";
    // One byte over the limit of 100 used in the loop. The same file is read in full at the end
    // with a limit of 101, so its size alone was the reason for the refusal.
    ASSERT_TRUE(ReplaceFileContent(Utf8(big), Bytes(std::string(101, 'x'))));
    struct Case {
        std::string path;
        RegularFileStatus status;
    };
    // The byte 0xFF never occurs in UTF-8, so the last name has no UTF-16 form to look up. That is
    // Unreadable, kept apart from Missing.
    for (const Case& c : {Case{Utf8(dir / L"missing.cfg"), RegularFileStatus::Missing},
                          Case{Utf8(dir / L"no-folder" / L"x.cfg"), RegularFileStatus::Missing},
                          Case{Utf8(dir), RegularFileStatus::Folder},
                          Case{"NUL", RegularFileStatus::NotRegular},
                          Case{Utf8(big), RegularFileStatus::TooLarge},
                          Case{"bad\xff" "utf8.cfg", RegularFileStatus::Unreadable}}) {
        EXPECT_EQ(ReadRegularFile(c.path, 100).status, c.status) << c.path;
    }
    EXPECT_EQ(ReadRegularFile(Utf8(big), 101).bytes.size(), 101u);
}

TEST_F(WindowsFiles, AFailedReplacementLeavesTheOldFileWhole) {
    const fs::path file = dir / L"nimbo.cfg";
    ASSERT_TRUE(ReplaceFileContent(Utf8(file), Bytes("old")));

    // Another program holds the file open without letting it be deleted or renamed: the
    // new content is written in full, but cannot take the old one's place.
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReplaceFileContent(Utf8(file), Bytes("new content")));
    // Released before the next step, so that the read-only attribute alone can be what refuses the
    // replacement there.
    CloseHandle(held);
    EXPECT_EQ(Content(file), "old");

    // A read-only file keeps its protection.
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(ReplaceFileContent(Utf8(file), Bytes("new content")));
    // Cleared again so that the attribute plays no part in the checks below or in the removal by
    // TearDown.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Content(file), "old");

    // No folder, or a folder in the file's place.
    EXPECT_FALSE(ReplaceFileContent(Utf8(dir / L"missing" / L"nimbo.cfg"), Bytes("new")));
    EXPECT_FALSE(ReplaceFileContent(Utf8(dir), Bytes("new")));
    // Checked once after all four failures: a replacement that fails must also remove whatever it
    // wrote beside the file.
    EXPECT_EQ(Entries(), std::vector<fs::path>{file.filename()}) << "a temporary file was left behind";
}

TEST_F(WindowsFiles, ANewFileIsTheOwnersOnlyAndAnExistingOneKeepsItsAcl) {
    const std::wstring user = CurrentUserSid();
    const fs::path fresh = dir / L"fresh.cfg";
    ASSERT_TRUE(ReplaceFileContent(Utf8(fresh), Bytes("x")));
    const std::wstring dacl = Dacl(fresh);
    // In SDDL this entry allows (A) full access (FA) to the one SID at its end, here the user
    // running the test.
    EXPECT_NE(dacl.find(L"(A;;FA;;;" + user + L")"), std::wstring::npos) << dacl;
    // Nobody else: no entry for everyone, users, authenticated users or guests (Wine adds
    // one for the system, as Windows does for files it creates).
    for (const wchar_t* other : {L";WD)", L";BU)", L";AU)", L";BG)"}) EXPECT_EQ(dacl.find(other), std::wstring::npos) << dacl;

    // An ACL of the user's own choosing, here one that also lets everyone read.
    const fs::path shared = dir / L"shared.cfg";
    ASSERT_TRUE(ReplaceFileContent(Utf8(shared), Bytes("x")));
    // The P marks the list as protected, so entries of the folder are not inherited into it.
    const std::wstring chosen = L"D:P(A;;FA;;;" + user + L")(A;;FR;;;WD)";
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(chosen.c_str(), SDDL_REVISION_1, &sd, nullptr));
    ASSERT_TRUE(SetFileSecurityW(shared.c_str(), DACL_SECURITY_INFORMATION, sd));
    LocalFree(sd);
    // Read back from the file instead of using `chosen`, since the system may write the same
    // entries differently. Both sides of the later comparison then come from the same conversion.
    const std::wstring before = Dacl(shared);
    // Makes sure that the entry for everyone really was set. Without it the comparison below would
    // also hold for a default ACL, or for two failed reads that both gave "?".
    ASSERT_NE(before.find(L";WD)"), std::wstring::npos) << before;
    ASSERT_TRUE(ReplaceFileContent(Utf8(shared), Bytes("y")));
    EXPECT_EQ(Dacl(shared), before);
    EXPECT_EQ(Content(shared), "y");
}

}  // namespace
}  // namespace nimbo

namespace nimbo {
namespace {

using namespace std::chrono_literals;

// The lock is held on a companion file, FILE.lock, because Windows will not move the
// holder's new file over one that is open.
TEST_F(WindowsFiles, ALockedFileIsCreatedWholeStaysReadableAndSavableAndKeepsOthersOut) {
    const fs::path file = dir / L"\u0141\u00f3d\u017a.bin";
    fs::path companion = file;
    companion += L".lock";
    // In the order Entries sorts them: a name comes before the longer name that begins with it.
    const std::vector<fs::path> both{file.filename(), companion.filename()};
    {
        FileLock first;
        // Created means that the file was not there and now holds the given bytes. On an existing
        // file the bytes are ignored: the later calls pass "other", yet the content stays "saved
        // again".
        ASSERT_EQ(first.Lock(Utf8(file), 0ms, Bytes("factory")), FileLockResult::Created);
        EXPECT_EQ(Content(file), "factory") << "the lock must not keep the holder from reading";
        EXPECT_EQ(Entries(), both) << "a temporary file was left behind";

        FileLock second;
        const auto start = std::chrono::steady_clock::now();
        // A lock in the same process counts as another user's, so two FileLock objects are enough
        // to stand for two programs.
        EXPECT_EQ(second.Lock(Utf8(file), 200ms, Bytes("other")), FileLockResult::InUse);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "the second program gave up without waiting";

        ASSERT_TRUE(ReplaceFileContent(Utf8(file), Bytes("saved"))) << "the holder could not save its file";
        ASSERT_TRUE(ReplaceFileContent(Utf8(file), Bytes("saved again"))) << "the holder could not save twice";
        EXPECT_EQ(Content(file), "saved again");
    }
    EXPECT_EQ(Entries(), std::vector<fs::path>{file.filename()}) << "the companion file outlived its last user";

    // One that waits gets the lock when the holder ends, and the companion file stays for it.
    auto holder = std::make_unique<FileLock>();
    // The file exists by now, so the result is Locked and not Created.
    ASSERT_EQ(holder->Lock(Utf8(file), 0ms, Bytes("other")), FileLockResult::Locked);
    FileLock waiter;
    std::promise<FileLockResult> waited;
    std::thread waiting([&] { waited.set_value(waiter.Lock(Utf8(file), 5000ms, Bytes("other"))); });
    // Gives the thread time to reach its wait inside Lock; otherwise it might find the lock
    // already free and never wait at all.
    std::this_thread::sleep_for(300ms);
    // Taken before the release, so the time measured below includes the release itself.
    const auto released = std::chrono::steady_clock::now();
    holder.reset();
    std::future<FileLockResult> result = waited.get_future();
    const std::future_status status = result.wait_for(3000ms);
    // Joined before the assertion, because leaving the test with a joinable thread would end the
    // process through std::terminate. The join returns even on failure, as Lock waits 5000 ms at
    // most.
    waiting.join();
    ASSERT_EQ(status, std::future_status::ready) << "the waiting program did not get the lock";
    EXPECT_EQ(result.get(), FileLockResult::Locked);
    // Far below the roughly 4700 ms the waiter would have left, so it was the release that let it
    // in and not the end of its time.
    EXPECT_LT(std::chrono::steady_clock::now() - released, 2000ms);
    EXPECT_EQ(Entries(), both);
    FileLock meanwhile;
    // The waiter still holds the lock here, which shows that it took over the companion file and
    // did not merely see it become free.
    EXPECT_EQ(meanwhile.Lock(Utf8(file), 0ms, Bytes("other")), FileLockResult::InUse);
    EXPECT_EQ(Content(file), "saved again");
}

TEST_F(WindowsFiles, ACompanionFileLeftByAProgramThatDiedKeepsNobodyOut) {
    const fs::path file = dir / L"device.bin";
    fs::path companion = file;
    companion += L".lock";
    ASSERT_TRUE(ReplaceFileContent(Utf8(file), Bytes("x")));
    // Closing the handle leaves the file behind, as the end of a program would. What keeps others
    // out is a holder having it open, not its presence.
    const HANDLE left = CreateFileW(companion.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(left, INVALID_HANDLE_VALUE);
    CloseHandle(left);
    {
        FileLock lock;
        EXPECT_EQ(lock.Lock(Utf8(file), 0ms, Bytes("new")), FileLockResult::Locked);
    }
    // The companion is removed on release although this lock did not create it.
    EXPECT_EQ(Entries(), std::vector<fs::path>{file.filename()});
}

TEST_F(WindowsFiles, LockingAndTheReadOnlyCheckTellWhatIsThere) {
    const fs::path plain = dir / L"plain.bin";
    const fs::path kept = dir / L"kept.bin";
    ASSERT_TRUE(ReplaceFileContent(Utf8(plain), Bytes("x")));
    ASSERT_TRUE(ReplaceFileContent(Utf8(kept), Bytes("x")));
    ASSERT_TRUE(SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_READONLY));
    struct Case {
        std::string path;
        FileLockResult lock;
        bool readOnly;
    };
    // A read-only file can still be locked, as the lock lies on the companion, so IsReadOnly has
    // to be asked separately. It answers false for a folder, a device and a missing file.
    for (const Case& c : {Case{Utf8(plain), FileLockResult::Locked, false},
                          Case{Utf8(kept), FileLockResult::Locked, true},
                          Case{Utf8(dir), FileLockResult::NotRegular, false},
                          Case{"NUL", FileLockResult::NotRegular, false},
                          Case{Utf8(dir / L"no-folder" / L"x.bin"), FileLockResult::CannotCreate, false}}) {
        {
            FileLock lock;
            EXPECT_EQ(lock.Lock(c.path, 0ms, Bytes("new")), c.lock) << c.path;
            EXPECT_EQ(IsReadOnly(c.path), c.readOnly) << c.path;
        }
    }
    // Windows may refuse to delete a read-only file, so the attribute is taken off before
    // TearDown.
    SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A lock that cannot create its file must not make the missing folder either.
    EXPECT_FALSE(fs::exists(dir / L"no-folder"));
    EXPECT_EQ(Entries(), (std::vector<fs::path>{kept.filename(), plain.filename()})) << "a companion file was left behind";
}

}  // namespace
}  // namespace nimbo
