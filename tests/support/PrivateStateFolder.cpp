// Every test program keeps what the configurator keeps for its user (the backups of a
// device's configuration) in a folder of its own, made when the program starts and
// removed when it ends: never in the home folder of whoever runs the tests. The programs
// a test starts inherit it through XDG_STATE_HOME.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateStateFolder {
public:
    PrivateStateFolder() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "nimbo-test-state-XXXXXX").string();
        if (ec || ::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder_ = pattern;
        owner_ = ::getpid();
        ::setenv("XDG_STATE_HOME", folder_.c_str(), 1);
    }
    ~PrivateStateFolder() {
        // A forked child that ends through exit() leaves the folder to its parent.
        if (::getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    PrivateStateFolder(const PrivateStateFolder&) = delete;
    PrivateStateFolder& operator=(const PrivateStateFolder&) = delete;

private:
    std::string folder_;
    pid_t owner_ = 0;
};

const PrivateStateFolder folder;

}  // namespace
