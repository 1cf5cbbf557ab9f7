// The real daemon program where others can write its run folder or run the laptop.
#if defined(HALVEX_HELPER_PROGRAM) && defined(HALVEX_MACHINE_PROGRAM)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "DaemonProgram.h"
#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexHelper/HelperServer.h"
#include "HelperHarness.h"
#include "Platform/RootPrefix.h"
#include "Platform/Simulated/MachineClient.h"
#include "Platform/Simulated/MachineWire.h"
#include "Platform/Socket/SocketReader.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/OtherUser.h"
#include "Support/PollUntil.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

using test::logHolds;
using test::SpawnedProcess;

/// Waits for a child that is ours without reaping through SpawnedProcess; its wait status,
/// or nothing after `seconds`.
std::optional<int> reapChild(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

/// Kills a process unless it goes out of scope within `seconds` first: a traced daemon that
/// never reaches the call it is walked to would keep its tracer in waitpid for good.
class KillUnlessDoneWithin {
public:
    KillUnlessDoneWithin(pid_t pid, double seconds)
        : thread_([this, pid, seconds] {
              std::unique_lock lock(mutex_);
              if (!changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                                     [this] { return done_; })) {
                  fired_ = true;
                  ::kill(pid, SIGKILL);
              }
          }) {}
    ~KillUnlessDoneWithin() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    KillUnlessDoneWithin(const KillUnlessDoneWithin&) = delete;
    KillUnlessDoneWithin& operator=(const KillUnlessDoneWithin&) = delete;

    bool fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

/// Starts the daemon on `root` under ptrace, lets it run until its bind() has succeeded
/// (or, `beforeBind`, until it is about to bind), runs `atBind` while the daemon stands
/// still there, and lets it go on. The pid, -1 on failure, or -2 when this system does not
/// let the test trace its child.
template <class AtBind>
pid_t startDaemonStoppingAtBind(const std::string& root, AtBind atBind, bool beforeBind = false) {
    const std::string environment = "HALVEX_ROOT=" + root;
    char* const arguments[] = {const_cast<char*>("com.halvex.helper"), nullptr};
    char* const variables[] = {const_cast<char*>(environment.c_str()), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
        ::raise(SIGSTOP);
        ::execve(HALVEX_HELPER_PROGRAM, arguments, variables);
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126) return -2;
    if (!WIFSTOPPED(status)) return -1;
    if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -2;
    }
    constexpr double bindLimit = 60;
    KillUnlessDoneWithin watchdog(pid, bindLimit);
    long lastCall = -1;
    int signal = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0) return -1;
        signal = 0;
        if (::waitpid(pid, &status, 0) != pid) return -1;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (watchdog.fired())
                ADD_FAILURE() << "the daemon had not bound its socket after " << bindLimit << " s";
            return -1;
        }
        const int stop = WSTOPSIG(status);
        if (stop == SIGTRAP) continue;  // the exec
        if (stop != (SIGTRAP | 0x80)) {
            signal = stop;
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) return -1;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            lastCall = static_cast<long>(info.entry.nr);
            if (beforeBind && lastCall == SYS_bind) {
                atBind();
                ::ptrace(PTRACE_DETACH, pid, nullptr, 0);
                return pid;
            }
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && lastCall == SYS_bind && info.exit.rval == 0) {
            atBind();
            ::ptrace(PTRACE_DETACH, pid, nullptr, 0);
            return pid;
        }
    }
}

/// What another user may plant at the daemon's socket path, made in `folder` as `name`.
struct Planted {
    std::string what;
    std::function<void(const std::string& path)> make;
};

// Between the daemon's bind and its setting up of the socket, another user who may write
// the run folder puts something of theirs at the socket's path.
TEST(HelperProcessTrustTest, NothingPlantedAtTheSocketPathIsChanged) {
    const std::vector<Planted> cases = {
        {"a link to a private file",
         [](const std::string& path) {
             const std::string target = RootPrefix::resolve("/secret");
             std::ofstream(target) << "root only";
             ::chmod(target.c_str(), 0600);
             std::filesystem::create_symlink(target, path);
         }},
        {"a file of its own", [](const std::string& path) { std::ofstream(path) << "the attacker's"; }},
        {"a socket of its own",
         [](const std::string& path) {
             UnixSocket socket = UnixSocket::create();
             const auto address = UnixSocket::address(path);
             if (address) socket.bind(*address);
             ::chmod(path.c_str(), 0666);
         }},
    };
    for (const Planted& planted : cases) {
        SCOPED_TRACE(planted.what);
        test::SimulatedLaptop laptop;
        std::filesystem::permissions(laptop.rootPath() + "/var/run", std::filesystem::perms::all);
        // The attacker's thing, with a second name of theirs to find it by afterwards.
        const std::string made = laptop.rootPath() + "/var/run/planted";
        const std::string kept = laptop.rootPath() + "/kept";
        const pid_t pid = startDaemonStoppingAtBind(laptop.rootPath(), [&] {
            planted.make(made);
            ::lchown(made.c_str(), 65534, 65534);
            ::link(made.c_str(), kept.c_str());
            std::filesystem::rename(made, HelperServer::socketPath());
        });
        if (pid == -2) GTEST_SKIP() << "this system does not let a test trace its child";
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(test::waitUntilServing()) << "the daemon serves in its place";
        struct stat info;
        ASSERT_EQ(::lstat(kept.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u) << "re-owned";
        const ino_t plantedInode = info.st_ino;
        ASSERT_EQ(::lstat(HelperServer::socketPath().c_str(), &info), 0);
        EXPECT_NE(info.st_ino, plantedInode);
        EXPECT_TRUE(S_ISSOCK(info.st_mode) && info.st_uid == 0);
        const std::string secret = laptop.rootPath() + "/secret";
        if (::stat(secret.c_str(), &info) == 0) {
            EXPECT_EQ(info.st_mode & 07777, 0600u) << "the planted link was followed";
            EXPECT_EQ(info.st_uid, 0u);
        }
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        const auto status = reapChild(pid, 20);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        for (const auto& entry : std::filesystem::directory_iterator(laptop.rootPath() + "/var/run")) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".hx-"))
                << "left behind: " << entry.path();
        }
    }
}

/// The daemon's socket at its public path serves root, and nothing the daemon made is
/// left in the run folder (but `othersFolder`) once SIGTERM has ended it with status 0.
void expectServingThenCleanExit(pid_t pid, const std::string& runFolder,
                                const std::string& othersFolder = "") {
    ASSERT_TRUE(test::waitUntilServing()) << "the daemon serves at its path";
    struct stat info;
    ASSERT_EQ(::lstat(HelperServer::socketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode) && info.st_uid == 0);
    EXPECT_TRUE(HelperClient().ping());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const auto status = reapChild(pid, 20);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    for (const auto& entry : std::filesystem::directory_iterator(runFolder)) {
        if (entry.path() == othersFolder) continue;
        EXPECT_FALSE(entry.path().filename().string().starts_with(".hx-")) << "left behind: " << entry.path();
    }
}

// A folder another user made at the socket's path (in a run folder anyone may write) used
// to stop the daemon from starting: a socket cannot be renamed over a folder.
TEST(HelperProcessTrustTest, AFolderAtTheSocketPathGivesWay) {
    test::SimulatedLaptop laptop;
    const std::string runFolder = laptop.rootPath() + "/var/run";
    ASSERT_EQ(::chmod(laptop.rootPath().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(runFolder.c_str(), 01777), 0);
    const std::string secret = laptop.rootPath() + "/secret";
    std::ofstream(secret) << "root only";
    ::chmod(secret.c_str(), 0600);
    const std::string socket = HelperServer::socketPath();
    ASSERT_EQ(test::asOtherUser(65534,
                                [&] {
                                    if (::mkdir(socket.c_str(), 0777) != 0) return 1;
                                    const int folder = ::open(socket.c_str(), O_RDONLY | O_DIRECTORY);
                                    if (::symlinkat(secret.c_str(), folder, "secret") != 0) return 1;
                                    if (::mkdirat(folder, "deeper", 0777) != 0) return 1;
                                    const int file =
                                        ::openat(folder, "deeper/file", O_WRONLY | O_CREAT, 0666);
                                    return file >= 0 ? 0 : 1;
                                }),
              0);
    SpawnedProcess daemon = test::startDaemon(laptop.rootPath());
    expectServingThenCleanExit(daemon.pid(), runFolder);
    std::ifstream kept(secret);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "root only") << "the planted link was followed";
}

// Where the run folder is writable by all without the sticky bit, another user can move
// the daemon's private folder away between its making and the bind, and put one of their
// own in its place: bound by path, the socket landed in theirs and the daemon exited.
TEST(HelperProcessTrustTest, APrivateFolderSwappedBeforeTheBindKeepsTheSocketInTheDaemonsOwn) {
    test::SimulatedLaptop laptop;
    const std::string runFolder = laptop.rootPath() + "/var/run";
    ASSERT_EQ(::chmod(laptop.rootPath().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(runFolder.c_str(), 0777), 0);
    std::string swapped;
    const pid_t pid = startDaemonStoppingAtBind(
        laptop.rootPath(),
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(runFolder)) {
                if (entry.path().filename().string().starts_with(".hx-")) swapped = entry.path();
            }
            if (swapped.empty()) return;
            const std::string moved = runFolder + "/moved";
            test::asOtherUser(65534, [&] {
                return ::rename(swapped.c_str(), moved.c_str()) == 0 && ::mkdir(swapped.c_str(), 0777) == 0
                           ? 0
                           : 1;
            });
        },
        true);
    if (pid == -2) GTEST_SKIP() << "this system does not let a test trace its child";
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(swapped.empty()) << "no private folder was made before the bind";
    expectServingThenCleanExit(pid, runFolder, swapped);
    EXPECT_TRUE(std::filesystem::is_empty(swapped)) << "the socket went into the other user's folder";
}

TEST(HelperProcessTrustTest, ALaptopRunByAnotherUserIsNotBelieved) {
    test::TempRoot root;
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    std::filesystem::permissions(root.path() + "/var/run", std::filesystem::perms::all);
    // A user binds the laptop's socket first.
    SpawnedProcess::Options options;
    options.environment = {"HALVEX_ROOT=" + root.path()};
    SpawnedProcess impostor(
        "/usr/bin/setpriv",
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", HALVEX_MACHINE_PROGRAM, "serve"},
        options);
    UnixSocket control;
    for (int attempt = 0; attempt < 1000 && !control.valid(); ++attempt) {
        control = UnixSocket::connectTo(MachineClient::socketPath());
        if (!control.valid()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(control.valid());
    EXPECT_FALSE(MachineClient::isTrustedServer(control));
    // Its laptop names that user as the one at the console (root asks it to here; an
    // impostor's own program would simply say so).
    control.setTimeouts(10);
    const nlohmann::json request = {{"op", machinewire::op::setConsoleUser}, {"uid", 65534}, {"gid", 65534}};
    ASSERT_TRUE(control.sendAll(std::string(machinewire::controlService) + "\n" + request.dump() + "\n"));
    SocketReader reader(control.fd());
    std::string greeting;
    std::string reply;
    ASSERT_EQ(reader.readLine(greeting, 4096), SocketReader::Result::ok);
    ASSERT_EQ(reader.readLine(reply, 4096), SocketReader::Result::ok);
    ASSERT_NE(reply.find("\"ok\":true"), std::string::npos) << reply;

    SpawnedProcess daemon = test::startDaemon(root.path());
    ASSERT_TRUE(test::waitUntilServing());
    EXPECT_TRUE(logHolds("listening on " + HelperServer::socketPath() + ", console uid 0"));
    EXPECT_EQ(test::exchangeAsNobody(R"({"id":"A","command":"ping"})"), 2) << "not admitted";
    ASSERT_EQ(::kill(daemon.pid(), SIGTERM), 0);
    const auto status = daemon.reap(test::faultSeconds);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace halvex

#endif
