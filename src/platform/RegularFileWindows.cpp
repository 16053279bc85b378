#include "RegularFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include <algorithm>

#include "platform/FileHandleWindows.h"
#include "platform/WideText.h"

namespace nimbo {

namespace {

RegularFileStatus WhyNotOpened(const std::wstring& path, DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return RegularFileStatus::Missing;
    // A folder cannot be opened as a file; that is the better reason to give.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return RegularFileStatus::Folder;
    }
    if (error == ERROR_ACCESS_DENIED) return RegularFileStatus::Denied;
    return RegularFileStatus::Unreadable;
}

}  // namespace

RegularFile ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    RegularFile result;
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide) {
        result.status = RegularFileStatus::Unreadable;
        return result;
    }
    // Opening never waits, not even for a named pipe; reading might, so anything but a
    // disk file (a pipe, a console, a serial port, NUL) is refused before the first read.
    FileHandle file(CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        result.status = WhyNotOpened(*wide, GetLastError());
        return result;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        result.status = RegularFileStatus::NotRegular;
        return result;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) {
        result.status = RegularFileStatus::SizeUnknown;
        return result;
    }
    if (static_cast<std::uintmax_t>(size.QuadPart) > maxBytes) {
        result.status = RegularFileStatus::TooLarge;
        return result;
    }
    return ReadOpenedFile(static_cast<std::uintmax_t>(size.QuadPart), maxBytes,
                          [&file](std::uint8_t* into, std::size_t count) -> std::int64_t {
                              const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
                              DWORD read = 0;
                              if (!ReadFile(file.get(), into, chunk, &read, nullptr)) return -1;
                              return static_cast<std::int64_t>(read);
                          });
}

RegularFile ReadStandardInput(std::size_t maxBytes) {
    // Bytes as they come, with no CR LF turned into LF.
    _setmode(_fileno(stdin), _O_BINARY);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    RegularFile file = ReadOpenedFile(0, maxBytes, [input](std::uint8_t* into, std::size_t count) -> std::int64_t {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        DWORD read = 0;
        if (ReadFile(input, into, chunk, &read, nullptr)) return static_cast<std::int64_t>(read);
        // The writing end of a pipe was closed: the end of the input.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    });
    if (file.status == RegularFileStatus::Changed) file.status = RegularFileStatus::Read;
    return file;
}

}  // namespace nimbo
