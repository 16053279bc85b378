/*
 * Gives each test a fresh folder and takes it away afterwards; SetUp comes first, since it sets
 * the dir_ that the rest uses.
 */
#include "CliFolder.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

namespace nimbo::cli::test {

namespace fs = std::filesystem;

void CliFolderTest::SetUp() {
    dir_ = fs::temp_directory_path() / (prefix_ + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder of this name may be left from an earlier run.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

void CliFolderTest::TearDown() {
    // Windows may hold on to a folder that a process which just ended worked in.
    std::error_code ec;
    // 50 tries with 100 ms between them, about five seconds; a folder still there then fails the
    // test.
    for (int attempt = 0; attempt < 50; ++attempt) {
        fs::remove_all(dir_, ec);
        if (!ec) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "cannot remove " << dir_ << ": " << ec.message();
}

void CliFolderTest::Put(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
}

}  // namespace nimbo::cli::test
