/*
 * Starts nimbo-cli through posix_spawn and hands its output and exit status back to a test. The
 * RunCli functions run it to its end in one call: the streams are set up as file actions, Spawn
 * starts the process, input is fed or a pseudo-terminal read, and the exit is awaited before the
 * output files are read. CliChild instead keeps the process id and the reading end of standard
 * error between calls, so a test can read, signal and resize while the program runs, until Wait or
 * the destructor reaps it.
 */
#include "CliProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

extern char** environ;

namespace nimbo::cli::test {

namespace {

// Passes the program's own path as argv[0] and then args. The caller still has to destroy the
// actions, which may be done as soon as this returns.
pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t& actions) {
    std::vector<std::string> all{NIMBO_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, which must not change before posix_spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The program starts with the signals' default actions, whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
    // A blocked signal would be inherited too, and stay pending in the program instead of ending
    // it.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, NIMBO_CLI_PATH, &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) throw std::runtime_error("cannot start " NIMBO_CLI_PATH);
    return pid;
}

// A process ended by SIGTERM, signal 15, gives 143 here, where Wait below gives -1.
int WaitStatus(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

namespace {

// Runs the program with standard input set up by `input` (on the spawn's actions), while
// `feed` runs, and collects the rest.
CliRun RunWith(const std::vector<std::string>& args, const std::string& scratch,
               const std::function<void(posix_spawn_file_actions_t&)>& input, const std::function<void()>& feed) {
    const std::string outPath = scratch + "/.stdout";
    const std::string errPath = scratch + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    input(actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = Spawn(args, actions);
    posix_spawn_file_actions_destroy(&actions);
    // The program has its own descriptors by now, so feed may close the test's. Its output goes to
    // files, so it does not stall on a full pipe while feed is still writing.
    feed();

    CliRun run;
    run.status = Wait(pid);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return run;
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::string& scratch) {
    return RunCliReadingFrom(args, scratch, "/dev/null");
}

CliRun RunCliReadingFrom(const std::vector<std::string>& args, const std::string& scratch, const std::string& path) {
    return RunWith(
        args, scratch,
        [&](posix_spawn_file_actions_t& actions) {
            posix_spawn_file_actions_addopen(&actions, 0, path.c_str(), O_RDONLY | O_NOCTTY, 0);
        },
        [] {});
}

// The writing end is closed on exec: a copy of it in the program would keep its standard input
// from ever ending.
CliRun RunCliWithInput(const std::vector<std::string>& args, const std::string& scratch, const std::string& input) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("no pipe");
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    // The test's copy of the reading end goes first. Were it open, a write after the program ended
    // would block on a full pipe instead of failing.
    const auto feed = [&] {
        ::close(fds[0]);
        // A program that stops reading closes the pipe: the write then fails instead of
        // ending the test with SIGPIPE. The program itself starts with the default action.
        struct sigaction ignore {};
        struct sigaction kept {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &kept);
        std::size_t at = 0;
        while (at < input.size()) {
            const ssize_t n = ::write(fds[1], input.data() + at, input.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
        ::sigaction(SIGPIPE, &kept, nullptr);
    };
    return RunWith(
        args, scratch,
        [&](posix_spawn_file_actions_t& actions) {
            posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
        },
        feed);
}

CliRun RunCliOnTerminal(const std::vector<std::string>& args, const std::string& scratch) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
    const std::string terminal = ptsname(master);
    const std::string outPath = scratch + "/.stdout";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_addclose(&actions, master);
    const pid_t pid = Spawn(args, actions);
    posix_spawn_file_actions_destroy(&actions);

    // Read while the program runs, so a full terminal buffer never stalls it; the read
    // ends with an error once the program's side is closed.
    CliRun run;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            run.err.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(master);
    run.status = Wait(pid);
    run.out = ReadFile(outPath);
    ::unlink(outPath.c_str());
    return run;
}

// The test's copy of errWrite is closed once the program has its own, or reading would never reach
// the end of standard error.
CliChild::CliChild(const std::vector<std::string>& args, const std::string& stdoutPath, int terminalColumns) {
    int errWrite = -1;
    if (terminalColumns > 0) {
        errFd_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (errFd_ < 0 || grantpt(errFd_) != 0 || unlockpt(errFd_) != 0) throw std::runtime_error("no pseudo-terminal");
        errWrite = ::open(ptsname(errFd_), O_RDWR | O_NOCTTY);
        // Set before the program starts, so that it finds this width from the beginning.
        Resize(terminalColumns);
    } else {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("no pipe");
        errFd_ = fds[0];
        errWrite = fds[1];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, errWrite, 2);
    // The test then holds the only reading end, so CloseStandardError really breaks the pipe.
    posix_spawn_file_actions_addclose(&actions, errFd_);
    pid_ = Spawn(args, actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errWrite);
}

// pid_ is still positive only when Wait was not called; the program is then killed and reaped, so
// it does not outlive the test.
CliChild::~CliChild() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        WaitStatus(pid_);
    }
    if (errFd_ >= 0) ::close(errFd_);
}

// Blocks until something arrives and appends that one piece to err_, at most 4096 bytes.
bool CliChild::ReadSome() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(errFd_, buffer, sizeof buffer);
        if (n > 0) {
            err_.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;  // the end, or EIO once a pseudo-terminal's other side is gone
    }
}

// Searches everything read so far, so text that came earlier or was split between two reads is
// found. There is no time limit: a program that stays silent and keeps running holds the test
// here.
bool CliChild::ReadUntil(const std::string& text) {
    while (err_.find(text) == std::string::npos) {
        if (errFd_ < 0 || !ReadSome()) return false;
    }
    return true;
}

void CliChild::CloseStandardError() {
    ::close(errFd_);
    // Tells ReadUntil, Wait and the destructor that there is nothing left to read or close.
    errFd_ = -1;
}

// Only for use before Wait, which sets pid_ to -1; kill takes that as every process it may signal.
void CliChild::Signal(int signal) const { ::kill(pid_, signal); }

// The terminal is opened with O_NOCTTY and has no foreground process group, so no SIGWINCH goes
// out. The height stays at 24 rows.
void CliChild::Resize(int columns) const {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(errFd_, TIOCSWINSZ, &size);
}

// Standard error is drained first, since a program blocked on a full pipe would never exit.
int CliChild::Wait() {
    if (errFd_ >= 0) {
        while (ReadSome()) {
        }
    }
    const int status = WaitStatus(pid_);
    // The system may give a reaped id to another process, which the destructor must not kill.
    pid_ = -1;
    return status;
}

}  // namespace nimbo::cli::test
