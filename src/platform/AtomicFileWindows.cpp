#include "platform/AtomicFile.h"

#include <windows.h>
// After windows.h: its security functions need its types.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/FileHandleWindows.h"
#include "platform/WideText.h"

namespace nimbo {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A security descriptor made by the system, freed with LocalFree.
class LocalSecurity {
public:
    LocalSecurity() = default;
    ~LocalSecurity() {
        if (sd_ != nullptr) LocalFree(sd_);
    }
    LocalSecurity(const LocalSecurity&) = delete;
    LocalSecurity& operator=(const LocalSecurity&) = delete;
    PSECURITY_DESCRIPTOR* out() { return &sd_; }
    PSECURITY_DESCRIPTOR get() const { return sd_; }

private:
    PSECURITY_DESCRIPTOR sd_ = nullptr;
};

// A protected DACL with one entry: full access for the user this program runs as.
bool OwnerOnlySecurity(LocalSecurity& security) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD needed = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    std::vector<std::uint8_t> user(needed);
    const bool gotUser = needed > 0 && GetTokenInformation(token, TokenUser, user.data(), needed, &needed);
    CloseHandle(token);
    if (!gotUser) return false;
    wchar_t* sid = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) return false;
    const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, security.out(),
                                                                nullptr) != 0;
}

// The existing file's DACL, to give to its replacement.
std::vector<std::uint8_t> FileSecurity(const std::wstring& path) {
    DWORD needed = 0;
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<std::uint8_t> security(needed);
    if (needed == 0 || !GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, security.data(), needed, &needed)) {
        security.clear();
    }
    return security;
}

// The file a symbolic link names, so that replacing it keeps the link.
std::wstring ResolveTarget(const std::wstring& path, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
    FileHandle file(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return path;
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (n == 0) return path;
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);
    }
}

// Named after the target so a leftover after a crash explains itself; shortened so that
// the suffix never pushes a long name over the file system's limit.
std::wstring TempName(const std::wstring& target, unsigned attempt) {
    const auto slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
    const unsigned long long tag =
        (GetTickCount64() << 16) ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 8) ^ attempt;
    wchar_t suffix[32];
    swprintf(suffix, 32, L".%llx.tmp", tag);
    return folder + L"~" + name.substr(0, 200) + suffix;
}

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

// Writes the whole new content over the file itself. Room for a longer content is taken
// first, so that a full disk fails before the old content is touched; a failure after that
// can leave the file torn, which is why this is only the way out when no temporary file
// can be made.
bool RewriteInPlace(const std::wstring& target, std::span<const std::uint8_t> bytes) {
    FileHandle file(
        CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER old{};
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &old)) return false;
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(bytes.size());
    const LARGE_INTEGER start{};
    if (size.QuadPart > old.QuadPart &&
        (!SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get()) ||
         !SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN))) {
        return false;
    }
    bool ok = WriteAll(file.get(), bytes) && SetEndOfFile(file.get()) != 0 && FlushFileBuffers(file.get()) != 0;
    return file.Close() && ok;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide || wide->empty()) return false;
    const std::wstring target = ResolveTarget(*wide, GetFileAttributesW(wide->c_str()));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;

    std::vector<std::uint8_t> kept;
    LocalSecurity ownerOnly;
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    if (exists) {
        // Moving over a read-only file could be allowed where writing it is not; its
        // protection must hold, so the file has to be open for writing as it stands.
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return false;
        FileHandle probe(
            CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.valid() || GetFileType(probe.get()) != FILE_TYPE_DISK) return false;
        kept = FileSecurity(target);
        if (!kept.empty()) security.lpSecurityDescriptor = kept.data();
    } else {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
        if (!OwnerOnlySecurity(ownerOnly)) return false;
        security.lpSecurityDescriptor = ownerOnly.get();
    }

    std::wstring temp;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temp = TempName(target, attempt);
        created = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return exists && GetLastError() == ERROR_ACCESS_DENIED && RewriteInPlace(target, bytes);
        }
    }
    FileHandle out(created);
    if (!out.valid()) return false;

    bool ok = WriteAll(out.get(), bytes) && FlushFileBuffers(out.get()) != 0;
    ok = out.Close() && ok;
    ok = ok && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

NewFileOutcome CreateFileContent(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide || wide->empty()) return NewFileOutcome::Failed;
    LocalSecurity ownerOnly;
    if (!OwnerOnlySecurity(ownerOnly)) return NewFileOutcome::Failed;
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), ownerOnly.get(), FALSE};
    std::wstring temp;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temp = TempName(*wide, attempt);
        created = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return NewFileOutcome::Failed;
    }
    FileHandle out(created);
    if (!out.valid()) return NewFileOutcome::Failed;
    bool ok = WriteAll(out.get(), bytes) && FlushFileBuffers(out.get()) != 0;
    ok = out.Close() && ok;
    // Without MOVEFILE_REPLACE_EXISTING the move takes the name only when it is free.
    NewFileOutcome outcome = NewFileOutcome::Failed;
    if (ok) {
        if (MoveFileExW(temp.c_str(), wide->c_str(), MOVEFILE_WRITE_THROUGH) != 0) return NewFileOutcome::Created;
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) outcome = NewFileOutcome::Exists;
    }
    DeleteFileW(temp.c_str());
    return outcome;
}

}  // namespace nimbo
