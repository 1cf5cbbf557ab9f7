#include "Halvex/Processes/CrashGuard.h"

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "Halvex/Processes/CrashGuardian.h"
#include "Platform/Process/ServiceManager.h"

namespace halvex {
namespace {

constexpr std::array<int, 9> fatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGABRT,
                                             SIGFPE,  SIGINT, SIGHUP, SIGQUIT};

static_assert(std::atomic_ref<Pid>::is_always_lock_free, "the crash handler reads slots without locks");

/// The slots: set once before any handler is installed, never freed.
CrashGuardBlock* slotBlock = nullptr;
/// Whether the slots are shared memory, which a guardian can watch.
bool sharedBlock = false;
/// What each fatal signal did before the guard, restored by the handler.
struct sigaction earlier[fatalSignals.size()];
std::atomic<bool> installedFlag{false};
/// What turns the slots' start times back into the kernel's, read once at installation
/// while allocation is still allowed.
SignalSafeProcess::StartClock startClock;

std::mutex guardianMutex;
CrashGuardian* watcher = nullptr;  // never freed: its pipe must stay open until the process ends
std::atomic<Pid> guardianProcess{0};

/// Starts the guardian again when it has died (killed, or reaped by someone else's wait).
void keepGuardian() {
    std::lock_guard lock(guardianMutex);
    if (!sharedBlock || watcher == nullptr || watcher->alive()) return;
    *watcher = CrashGuardian::start(slotBlock, startClock, &ServiceManager::user());
    guardianProcess.store(watcher->pid());
}

class SharedSlots final : public CrashGuardSlots {
public:
    void fill(std::span<const Stopped> stopped, std::span<const Banded> banded) override {
        for (std::size_t k = 0; k < capacity; ++k) {
            const Stopped entry = k < stopped.size() ? stopped[k] : Stopped{};
            // The start goes first: a guardian that finds a slot half rewritten
            // sees a start that does not match and leaves the process alone.
            slotBlock->stoppedStarted[k] = entry.started;
            // One aligned 32-bit store per slot: the handler sees the old pid or the new one.
            std::atomic_ref<Pid>(slotBlock->stopped[k]).store(entry.pid, std::memory_order_relaxed);
        }
        for (std::size_t k = 0; k < capacity; ++k) {
            const Banded entry = k < banded.size() ? banded[k] : Banded{};
            slotBlock->bandedStarted[k] = entry.started;
            slotBlock->bandedNice[k] = entry.nice;
            slotBlock->bandedIo[k] = entry.ioPriority;
            slotBlock->banded[k] = entry.pid;
        }
        keepGuardian();
    }

    Pid guardian() const override { return guardianProcess.load(); }
};

SharedSlots sharedSlots;

void installHandlers() {
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        ::sigaction(fatalSignals[i], nullptr, &earlier[i]);
        // A signal the application was started to ignore (nohup) stays ignored.
        if ((earlier[i].sa_flags & SA_SIGINFO) == 0 && earlier[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = crashGuardHandler;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(fatalSignals[i], &action, nullptr);
    }
}

}  // namespace

const std::array<int, 9>& CrashGuard::signals() {
    return fatalSignals;
}

CrashGuardSlots& CrashGuard::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Shared, so that the guardian reads what the engine writes after the fork.
        void* block = ::mmap(nullptr, sizeof(CrashGuardBlock), PROT_READ | PROT_WRITE,
                             MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        sharedBlock = block != MAP_FAILED;
        slotBlock = sharedBlock ? static_cast<CrashGuardBlock*>(block) : new CrashGuardBlock();
        startClock = SignalSafeProcess::systemStartClock();
        installHandlers();
        watcher = new CrashGuardian(sharedBlock
                                        ? CrashGuardian::start(slotBlock, startClock, &ServiceManager::user())
                                        : CrashGuardian());
        guardianProcess.store(watcher->pid());
        installedFlag.store(true);
    });
    return sharedSlots;
}

bool CrashGuard::installed() {
    return installedFlag.load();
}

Pid CrashGuard::guardianPid() {
    return guardianProcess.load();
}

void CrashGuard::continueSlotted() noexcept {
    CrashGuardBlock* const block = slotBlock;
    if (block == nullptr) return;
    for (std::size_t k = 0; k < CrashGuardSlots::capacity; ++k) {
        const Pid pid = std::atomic_ref<Pid>(block->stopped[k]).load(std::memory_order_relaxed);
        // The slots trail membership by up to a pass: a pid freed since may belong to a
        // newcomer, perhaps one its user stopped. Only the slotted process is continued.
        // (A slot caught mid-rewrite pairs a pid with another's start and is left alone.)
        if (pid > 1) SignalSafeProcess::signalIfStarted(pid, block->stoppedStarted[k], SIGCONT, startClock);
    }
}

}  // namespace halvex

extern "C" void crashGuardHandler(int signal) {
    const int savedErrno = errno;
    halvex::CrashGuard::continueSlotted();
    for (std::size_t i = 0; i < halvex::fatalSignals.size(); ++i) {
        if (halvex::fatalSignals[i] != signal) continue;
        ::sigaction(signal, &halvex::earlier[i], nullptr);
        break;
    }
    ::raise(signal);
    errno = savedErrno;
}
