/*
 * Answers questions about processes by reading the process file system under a configurable root,
 * from the viewpoint of the user running this program. Per-process queries usually start from the
 * `status` record, which settles whether more may be told, then draw on `stat`, `cgroup`, the
 * executable link or the CPU clock. Their inner forms take an optional record store: given one,
 * `once` keeps the first answer; given null, it reads afresh. `Pass` owns such a store for its
 * lifetime. `MemoryPass` fills its store from earlier passes' records that still hold by inode,
 * age and start time, and hands the store back when destroyed.
 */
#include "Platform/Process/ProcFsProcessTable.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unordered_map>

#include "Platform/ParseNumber.h"
#include "Platform/Process/ArgumentRecord.h"
#include "Platform/Process/DesktopSession.h"
#include "Platform/Process/ProcessCpuClock.h"

namespace halvex {
namespace {

/// Processes that adopt orphans like pid 1 does: their children are not their helpers.
constexpr std::array<std::string_view, 4> subreaperNames = {"systemd", "tini", "dumb-init", "catatonit"};

/// The longest command line read; the kernel's own limit is far below it.
constexpr std::size_t commandLineLimit = std::size_t(16) << 20;

// Accepts values above 0 and up to 1000; anything else, including text that is no number, falls
// back to the default of 4 watts. So "12.5" gives 12.5, while "0" and "1500" both give 4.
double wattsPerCoreFromEnvironment() {
    const char* text = std::getenv("HALVEX_WATTS_PER_CORE");
    if (text == nullptr) return ProcFsProcessTable::Options{}.wattsPerCore;
    const auto value = parseNumber<double>(text);
    return value && *value > 0 && *value <= 1000 ? *value : ProcFsProcessTable::Options{}.wattsPerCore;
}

}  // namespace

// Built on the first call and kept until the program ends, so the environment variable is read
// once and later changes to it have no effect.
const ProcFsProcessTable& ProcFsProcessTable::system() {
    static const ProcFsProcessTable table(Options{"/proc", wattsPerCoreFromEnvironment()});
    return table;
}

// Callers that know only the interface get the same single instance as those that name this class.
const ProcessTable& ProcessTable::system() {
    return ProcFsProcessTable::system();
}

ProcFsProcessTable::ProcFsProcessTable() : ProcFsProcessTable(Options{}) {}

// `options_` must be set first, since each read below builds its path from `procRoot`. A failed
// step leaves the member's default in place rather than failing the construction.
ProcFsProcessTable::ProcFsProcessTable(Options options) : options_(std::move(options)) {
    // Zero is allowed here and makes the modelled energy zero; negative, infinite and NaN values
    // are replaced, because the energy is later converted to an unsigned integer.
    if (!std::isfinite(options_.wattsPerCore) || options_.wattsPerCore < 0) {
        options_.wattsPerCore = Options{}.wattsPerCore;
    }
    std::string text;
    if (procfs::readFile(options_.procRoot + "/stat", text)) {
        // Seconds become microseconds, so a boot at 1,700,000,000 s is stored as
        // 1,700,000,000,000,000. Without a boot time the value stays 0 and start times count from
        // boot instead of from 1970.
        bootMicros_ = procfs::parseBootTime(text).value_or(0) * 1'000'000;
    }
    // O_PATH gives a handle good only for looking up names below it, which is all the relative
    // reads need, and O_CLOEXEC keeps it out of programs started from here. When the open fails,
    // `readProcessFile` and `linkTarget` use full paths instead.
    procFolder_ = UniqueFd(::open(options_.procRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (hz > 0) ticksPerSecond_ = std::uint64_t(hz);
    uid_ = ::getuid();
    // This process's own record serves as the probe: if it carries the kernel thread line,
    // `processStatus` can rely on `status` alone. If it cannot be read the flag stays false and
    // `stat` is consulted first.
    if (procfs::readFile(options_.procRoot + "/self/status", text, 1 << 16)) {
        const auto self = procfs::parseStatus(text);
        statusNamesKernelThreads_ = self && self->kernelThread.has_value();
    }
}

// Builds the full path, such as "/proc/1234/stat", for when there is no open mount folder. The 24
// extra bytes reserve room for two slashes, the digits and a short leaf name.
std::string ProcFsProcessTable::file(Pid pid, const char* leaf) const {
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), pid).ptr;
    std::string path;
    path.reserve(options_.procRoot.size() + 24);
    path.append(options_.procRoot).append("/").append(digits.data(), end).append("/").append(leaf);
    return path;
}

struct ProcFsProcessTable::PassRecords {
    struct Entry {
        // Two levels of optional tell "not asked yet" (outer empty) from "asked, and there was
        // nothing" (inner empty). A failed read is therefore remembered as well, and a process
        // that has gone is not tried again within the pass.
        std::optional<std::optional<procfs::Stat>> stat;
        std::optional<std::optional<procfs::Status>> status;
        // One level is enough here, because a failed read is recorded as an empty path.
        std::optional<std::string> cgroup;
        std::optional<std::optional<std::string>> link;
    };
    std::unordered_map<Pid, Entry> entries;
    /// The records outlive the pass, in a pass memory.
    bool remembered = false;
    /// Records the same pass read afresh, taken over for a process first met
    /// here rather than read a second time.
    const PassRecords* fresh = nullptr;

    // Finds or creates the pid's entry. The copy from `fresh` happens only at the moment of
    // creation, so what `fresh` reads afterwards does not reach an entry that already exists here.
    Entry& entry(Pid pid) {
        const auto [slot, inserted] = entries.try_emplace(pid);
        if (inserted && fresh != nullptr) {
            if (const auto found = fresh->entries.find(pid); found != fresh->entries.end())
                slot->second = found->second;
        }
        return slot->second;
    }
};

// Forwards per-process queries to the table's inner forms with its own record store, so that
// answers about one process rest on the same records even if it changes meanwhile. It keeps a
// reference to the table, which must outlive it.
class ProcFsProcessTable::Pass final : public ProcessTable {
public:
    explicit Pass(const ProcFsProcessTable& table) : table_(table) {}

    std::vector<Pid> allPids() const override { return table_.allPids(); }
    ProcessAccess access(Pid pid) const override { return table_.access(pid, &records_); }
    std::optional<ProcessBasics> basics(Pid pid) const override { return table_.basics(pid, &records_); }
    std::optional<ProcessBasics> basicsOfAnyUser(Pid pid) const override {
        return table_.basicsOfAnyUser(pid, &records_);
    }
    std::optional<ProcessCounters> counters(Pid pid) const override {
        return table_.counters(pid, &records_);
    }
    std::optional<int> threadCount(Pid pid) const override { return table_.threadCount(pid, &records_); }
    std::optional<std::string> executablePath(Pid pid) const override {
        return table_.executablePath(pid, &records_);
    }
    std::string shortName(Pid pid) const override { return table_.shortName(pid, &records_); }
    std::optional<std::string> argumentRecord(Pid pid) const override {
        return table_.argumentRecord(pid, &records_);
    }
    Pid responsibleFor(Pid pid) const override { return table_.responsibleFor(pid, &records_); }
    std::vector<Pid> sessionCriticalPids() const override { return table_.sessionCriticalPids(); }
    std::optional<std::uint64_t> swapUsedBytes() const override { return table_.swapUsedBytes(); }
    std::optional<std::string> userName(std::uint32_t uid) const override { return table_.userName(uid); }
    int coreCount() const override { return table_.coreCount(); }
    TimeBase timeBase() const override { return table_.timeBase(); }
    Pid selfPid() const override { return table_.selfPid(); }
    std::uint32_t selfUid() const override { return table_.selfUid(); }

    const PassRecords& records() const { return records_; }

private:
    const ProcFsProcessTable& table_;
    // Mutable because the queries are const yet fill the store as they go.
    mutable PassRecords records_;
};

std::shared_ptr<const ProcessTable> ProcFsProcessTable::beginPass() const {
    return std::make_shared<const Pass>(*this);
}

// What one memory pass leaves for the next: each process's records together with the evidence
// needed to decide whether they still apply. `MemoryPass` reads it in its constructor and replaces
// its contents in its destructor.
struct ProcFsProcessTable::Remembered final : ProcessTable::PassMemory {
    struct Entry {
        std::uint64_t inode = 0;
        // The parent's inode as listed by the pass that stored the entry; 0 when the parent was
        // not listed, as for pid 1 whose parent is 0, or when there was no `stat` record.
        std::uint64_t parentInode = 0;
        std::uint64_t readAt = 0;  ///< monotonic µs
        PassRecords::Entry records;
    };
    std::unordered_map<Pid, Entry> entries;
};

namespace {

// Two clocks are needed: ages use the monotonic one, which wall clock changes do not disturb,
// while process start times count from 1970 and must be compared with the real-time one.
std::uint64_t clockMicros(clockid_t clock) {
    timespec time{};
    ::clock_gettime(clock, &time);
    return std::uint64_t(time.tv_sec) * 1'000'000 + std::uint64_t(time.tv_nsec) / 1000;
}

}  // namespace

// A pass that answers slowly changing facts from remembered records and the rest from a plain pass
// of its own. The memory is rewritten only on destruction, so a pass begun while this one lives
// still sees the older contents.
class ProcFsProcessTable::MemoryPass final : public ProcessTable {
public:
    MemoryPass(const ProcFsProcessTable& table, std::shared_ptr<Remembered> memory)
        : table_(table), memory_(std::move(memory)), fresh_(table), now_(clockMicros(CLOCK_MONOTONIC)) {
        // The listing must come before the memory check, which looks up both the process and its
        // parent in it. A process that starts after this point can still be queried, but has no
        // inode here and so is not remembered.
        for (const auto& [pid, inode] : procfs::numberedEntriesWithInodes(table.options_.procRoot)) {
            listed_[pid] = inode;
            listedOrder_.push_back(pid);
        }
        const std::uint64_t maxAge = std::uint64_t(rememberedSeconds * 1e6);
        const std::uint64_t youngSince = clockMicros(CLOCK_REALTIME) - std::uint64_t(settledSeconds * 1e6);
        for (const auto& [pid, entry] : memory_->entries) {
            // A differing inode means the pid now belongs to another process, or to none, since an
            // unlisted pid yields 0 and stored inodes are nonzero.
            if (listedInode(pid) != entry.inode || now_ - entry.readAt > maxAge) continue;
            // A kernel thread stays one for as long as its entry in the mount lasts.
            const auto& stat = entry.records.stat;
            // An ordinary process is reused only with a `stat` record, a start at least 5 seconds
            // back and an unchanged parent entry. If its parent, pid 400, has exited, the lookup
            // gives 0 or a new inode instead of the stored one, and the process is read again,
            // which finds its new parent.
            if (!isKernelThreadRecord(entry.records) &&
                (!stat || !*stat || table.startedMicros(**stat) > youngSince ||
                 listedInode((*stat)->ppid) != entry.parentInode)) {
                continue;
            }
            records_.entries[pid] = entry.records;
            // The original read time is carried along, not renewed. Records read at second 0 and
            // reused at seconds 10 and 20 are thus dropped by a pass at second 31; renewing the
            // time on each use would keep them for ever.
            readAt_[pid] = entry.readAt;
        }
        // What is not remembered is read afresh anyway, often just before by the same pass's counters.
        records_.fresh = &fresh_.records();
        records_.remembered = true;
    }

    // Keeps the records this pass took over or read, and drops entries that failed the
    // constructor's checks unless they were read again. Entries without `stat` are kept only for
    // kernel threads, as the next constructor could not check the others.
    ~MemoryPass() override {
        std::unordered_map<Pid, Remembered::Entry> kept;
        kept.reserve(records_.entries.size());
        for (auto& [pid, records] : records_.entries) {
            const std::uint64_t inode = listedInode(pid);
            const bool hasStat = records.stat && *records.stat;
            if (inode == 0 || (!hasStat && !isKernelThreadRecord(records))) continue;
            const auto reused = readAt_.find(pid);
            // Braced initialisers are evaluated left to right, so the parent's pid is taken from
            // the records before they are moved away. Newly read records are dated with the start
            // of the pass, which can only make them look older than they are.
            Remembered::Entry entry{inode, hasStat ? listedInode((*records.stat)->ppid) : 0,
                                    reused != readAt_.end() ? reused->second : now_, std::move(records)};
            kept.emplace(pid, std::move(entry));
        }
        // The whole map is replaced, so processes that have gone do not pile up in the memory.
        memory_->entries = std::move(kept);
    }

    // This query and the two after it may answer from records up to 30 seconds old. The others go
    // through `fresh_`, because a remembered state, thread count or memory size would be out of
    // date.
    std::optional<ProcessBasics> basics(Pid pid) const override { return table_.basics(pid, &records_); }
    std::optional<ProcessBasics> basicsOfAnyUser(Pid pid) const override {
        return table_.basicsOfAnyUser(pid, &records_);
    }
    Pid responsibleFor(Pid pid) const override { return table_.responsibleFor(pid, &records_); }

    /// The listing this pass made to check its memory: a second walk over the
    /// mount would cost as much again and could disagree with it.
    std::vector<Pid> allPids() const override { return listedOrder_; }
    ProcessAccess access(Pid pid) const override { return fresh_.access(pid); }
    std::optional<ProcessCounters> counters(Pid pid) const override { return fresh_.counters(pid); }
    std::optional<int> threadCount(Pid pid) const override { return fresh_.threadCount(pid); }
    std::optional<std::string> executablePath(Pid pid) const override { return fresh_.executablePath(pid); }
    std::string shortName(Pid pid) const override { return fresh_.shortName(pid); }
    std::optional<std::string> argumentRecord(Pid pid) const override { return fresh_.argumentRecord(pid); }
    std::vector<Pid> sessionCriticalPids() const override { return fresh_.sessionCriticalPids(); }
    std::optional<std::uint64_t> swapUsedBytes() const override { return fresh_.swapUsedBytes(); }
    std::optional<std::string> userName(std::uint32_t uid) const override { return fresh_.userName(uid); }
    int coreCount() const override { return fresh_.coreCount(); }
    TimeBase timeBase() const override { return fresh_.timeBase(); }
    Pid selfPid() const override { return fresh_.selfPid(); }
    std::uint32_t selfUid() const override { return fresh_.selfUid(); }

private:
    /// Records whose `status` names a kernel thread: what else a pass asks of one is never read.
    static bool isKernelThreadRecord(const PassRecords::Entry& records) {
        return records.status && *records.status && (*records.status)->kernelThread.value_or(false);
    }

    /// The pid's inode in the mount as this pass listed it; 0 when not listed.
    std::uint64_t listedInode(Pid pid) const {
        const auto found = listed_.find(pid);
        return found != listed_.end() ? found->second : 0;
    }

    const ProcFsProcessTable& table_;
    std::shared_ptr<Remembered> memory_;
    // Its records feed `records_`, but not the other way round: `counters` followed by `basics`
    // reads `status` once for a process that was not remembered, while the opposite order reads it
    // twice.
    Pass fresh_;
    std::uint64_t now_;
    std::unordered_map<Pid, std::uint64_t> listed_;
    std::vector<Pid> listedOrder_;                   // as the mount listed them
    std::unordered_map<Pid, std::uint64_t> readAt_;  // of the records taken from memory
    mutable PassRecords records_;
};

// The caller keeps `memory` and passes the same pointer each time. A null pointer, or a memory of
// some other table type, is replaced by an empty one, which makes the first pass a cold one.
std::shared_ptr<const ProcessTable> ProcFsProcessTable::beginPass(std::shared_ptr<PassMemory>& memory) const {
    auto remembered = std::dynamic_pointer_cast<Remembered>(memory);
    if (!remembered) {
        remembered = std::make_shared<Remembered>();
        memory = remembered;
    }
    return std::make_shared<const MemoryPass>(*this, std::move(remembered));
}

namespace {

/// The record `read` gives, read once per pass when there is one.
template <typename Value, typename Read>
Value once(std::optional<Value>* slot, Read read) {
    if (slot == nullptr) return read();
    if (!*slot) *slot = read();
    return **slot;
}

}  // namespace

std::string ProcFsProcessTable::relativeFile(Pid pid, const char* leaf) {
    // "<pid>/<leaf>" stays within the string's own buffer: no allocation per read.
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), pid).ptr;
    std::string path(digits.data(), end);
    path.push_back('/');
    path.append(leaf);
    return path;
}

// The record is read straight from the file on every call; keeping it for a pass is up to the
// callers that go through `once`.
bool ProcFsProcessTable::readProcessFile(Pid pid, const char* leaf, std::string& out, std::size_t limit,
                                         bool oneRecord) const {
    // Relative to the mount opened once: the kernel walks only "<pid>/<leaf>".
    if (procFolder_.get() >= 0)
        return procfs::readFileAt(procFolder_.get(), relativeFile(pid, leaf).c_str(), out, limit, oneRecord);
    return procfs::readFileAt(AT_FDCWD, file(pid, leaf).c_str(), out, limit, oneRecord);
}

// Pids of 0 or below, such as the parent of pid 1, are turned away before a record entry is
// created for them.
std::optional<procfs::Stat> ProcFsProcessTable::stat(Pid pid, PassRecords* pass) const {
    if (pid <= 0) return std::nullopt;
    return once(pass ? &pass->entry(pid).stat : nullptr, [&]() -> std::optional<procfs::Stat> {
        std::string text;
        if (!readProcessFile(pid, "stat", text, 4096, true)) return std::nullopt;
        return procfs::parseStat(text);
    });
}

std::optional<procfs::Status> ProcFsProcessTable::status(Pid pid, PassRecords* pass) const {
    if (pid <= 0) return std::nullopt;
    return once(pass ? &pass->entry(pid).status : nullptr, [&]() -> std::optional<procfs::Status> {
        std::string text;
        if (!readProcessFile(pid, "status", text, 1 << 16, true)) return std::nullopt;
        return procfs::parseStatus(text);
    });
}

// An unreadable file and one without a unified path both give "", so callers cannot tell the two
// apart.
std::string ProcFsProcessTable::cgroup(Pid pid, PassRecords* pass) const {
    if (pid <= 0) return {};
    return once(pass ? &pass->entry(pid).cgroup : nullptr, [&] {
        std::string text;
        if (!readProcessFile(pid, "cgroup", text, 1 << 16, true)) return std::string();
        return procfs::unifiedCgroupPath(text);
    });
}

// When neither record can tell, because `status` lacks the line and `stat` cannot be read, the
// process counts as an ordinary one. With flags 0x00208040 the test leaves 0x00200000, so that
// process is a kernel thread.
bool ProcFsProcessTable::isKernelThread(Pid pid, const procfs::Status& status, PassRecords* pass) const {
    if (status.kernelThread) return *status.kernelThread;
    const auto fields = stat(pid, pass);  // kernels before the status line: the stat flag says it
    return fields && (fields->flags & procfs::kernelThreadFlag) != 0;
}

std::optional<procfs::Status> ProcFsProcessTable::processStatus(Pid pid, PassRecords* pass) const {
    if (pass != nullptr && !statusNamesKernelThreads_) {
        // A pass reads `stat` anyway, and its flags name a kernel thread: no `status` to read for one.
        // Where `status` names kernel threads itself, a process of this user needs no `stat` for it.
        const auto fields = stat(pid, pass);
        if (fields && (fields->flags & procfs::kernelThreadFlag) != 0) return std::nullopt;
    }
    auto fields = status(pid, pass);
    // The check is repeated for calls outside a pass and for kernels whose `status` has the line.
    // Within a pass the `stat` it may need is already in the records.
    if (!fields || isKernelThread(pid, *fields, pass)) return std::nullopt;
    return fields;
}

// The gate for queries about this user's processes. Either id is enough: a set-user-ID program
// started by this user runs under another effective id but keeps this user's real one.
std::optional<procfs::Status> ProcFsProcessTable::readableStatus(Pid pid, PassRecords* pass) const {
    auto fields = processStatus(pid, pass);
    if (!fields) return std::nullopt;
    if (fields->effectiveUid != uid_ && fields->realUid != uid_) {
        // Its start time lets a pass with memory keep another user's process
        // once it has settled, rather than read it again on every pass.
        if (pass != nullptr && pass->remembered) stat(pid, pass);
        return std::nullopt;
    }
    return fields;
}

// Multiplying before dividing keeps fractions of a second: 250 ticks at 100 per second give
// 2,500,000 µs after boot, where dividing first would give 2,000,000.
std::uint64_t ProcFsProcessTable::startedMicros(const procfs::Stat& stat) const {
    return bootMicros_ + stat.startTicks * 1'000'000 / ticksPerSecond_;
}

std::optional<std::uint64_t> ProcFsProcessTable::startedMicros(Pid pid) const {
    const auto fields = stat(pid);
    if (!fields) return std::nullopt;
    return startedMicros(*fields);
}

// Both callers have passed `readableStatus` first, which also rules out pids of 0 or below.
std::optional<std::string> ProcFsProcessTable::linkTarget(Pid pid, PassRecords* pass) const {
    return once(pass ? &pass->entry(pid).link : nullptr, [&]() -> std::optional<std::string> {
        const bool relative = procFolder_.get() >= 0;
        const std::string link = relative ? relativeFile(pid, "exe") : file(pid, "exe");
        // readlinkat cuts a long target short without saying so, so a completely filled buffer is
        // taken as possibly cut and tried again at four times the size: 4096, 16384, then 65536
        // bytes. A target that fills even the last gives nothing.
        for (std::size_t size = 4096; size <= (std::size_t(1) << 16); size *= 4) {
            std::string buffer(size, '\0');
            const ssize_t n = ::readlinkat(relative ? procFolder_.get() : AT_FDCWD, link.c_str(),
                                           buffer.data(), buffer.size());
            if (n <= 0) return std::nullopt;
            if (std::size_t(n) < buffer.size()) {
                buffer.resize(std::size_t(n));
                return procfs::withoutDeletedSuffix(std::move(buffer));
            }
        }
        return std::nullopt;
    });
}

std::vector<Pid> ProcFsProcessTable::allPids() const {
    return procfs::numberedEntries(options_.procRoot);
}

// This and the one-argument forms that follow pass a null store, so each call reads its records
// anew and two calls may see the process at different moments.
ProcessAccess ProcFsProcessTable::access(Pid pid) const {
    return access(pid, nullptr);
}
std::optional<ProcessBasics> ProcFsProcessTable::basics(Pid pid) const {
    return basics(pid, nullptr);
}
std::optional<ProcessBasics> ProcFsProcessTable::basicsOfAnyUser(Pid pid) const {
    return basicsOfAnyUser(pid, nullptr);
}
std::optional<ProcessCounters> ProcFsProcessTable::counters(Pid pid) const {
    return counters(pid, nullptr);
}
std::optional<int> ProcFsProcessTable::threadCount(Pid pid) const {
    return threadCount(pid, nullptr);
}
std::optional<std::string> ProcFsProcessTable::executablePath(Pid pid) const {
    return executablePath(pid, nullptr);
}
std::string ProcFsProcessTable::shortName(Pid pid) const {
    return shortName(pid, nullptr);
}
std::optional<std::string> ProcFsProcessTable::argumentRecord(Pid pid) const {
    return argumentRecord(pid, nullptr);
}
Pid ProcFsProcessTable::responsibleFor(Pid pid) const {
    return responsibleFor(pid, nullptr);
}
Pid ProcFsProcessTable::applicationLeader(Pid pid) const {
    return applicationLeader(pid, nullptr);
}

ProcessAccess ProcFsProcessTable::access(Pid pid, PassRecords* pass) const {
    // Uses `status` rather than `processStatus`, which gives nothing both for a missing process
    // and for a kernel thread; here the first is gone and the second foreign.
    const auto fields = status(pid, pass);
    if (!fields || fields->state == 'Z' || fields->state == 'X') return ProcessAccess::gone;
    // Must precede the user check: kernel threads run as user 0, so a table run by root would
    // otherwise report them as readable.
    if (isKernelThread(pid, *fields, pass)) return ProcessAccess::foreign;
    const bool mine = fields->effectiveUid == uid_ || fields->realUid == uid_;
    return mine ? ProcessAccess::readable : ProcessAccess::foreign;
}

std::optional<ProcessBasics> ProcFsProcessTable::basics(Pid pid, PassRecords* pass) const {
    const auto status = readableStatus(pid, pass);
    if (!status) return std::nullopt;
    return basics(pid, *status, pass);
}

std::optional<ProcessBasics> ProcFsProcessTable::basicsOfAnyUser(Pid pid, PassRecords* pass) const {
    // `stat` and `status` are open to every user: another user's process can be
    // placed, though nothing else about it is read.
    const auto status = processStatus(pid, pass);
    if (!status) return std::nullopt;
    return basics(pid, *status, pass);
}

// The parent comes from `stat`, not from `status`, and so from the very record whose parent a
// memory pass checks. A nonzero `ttyNr` means the process has a controlling terminal.
std::optional<ProcessBasics> ProcFsProcessTable::basics(Pid pid, const procfs::Status& status,
                                                        PassRecords* pass) const {
    const auto fields = stat(pid, pass);
    if (!fields) return std::nullopt;
    return ProcessBasics{fields->ppid, status.effectiveUid, status.realUid, fields->ttyNr != 0,
                         startedMicros(*fields)};
}

std::optional<ProcessCounters> ProcFsProcessTable::counters(Pid pid, PassRecords* pass) const {
    const auto status = readableStatus(pid, pass);
    if (!status) return std::nullopt;
    // The process's CPU clock counts in nanoseconds; the tick counters of `stat` only in 10 ms steps.
    timespec time{};
    // The process may exit after its `status` was read; the clock then fails and no counters are
    // given, rather than zeros that would look like a reset.
    if (::clock_gettime(processCpuClock(pid), &time) != 0) return std::nullopt;
    ProcessCounters counters;
    counters.cpuTime = std::uint64_t(time.tv_sec) * 1'000'000'000 + std::uint64_t(time.tv_nsec);
    // Nanoseconds times watts are nanojoules: 2 s of CPU time at 4 W is 2,000,000,000 × 4 =
    // 8,000,000,000 nJ, or 8 J.
    counters.energyNanojoules = std::uint64_t(double(counters.cpuTime) * options_.wattsPerCore);
    // Private and shared memory in RAM plus swapped pages; file-backed pages are not counted. For
    // example, 2048 + 512 + 0 KiB gives 2,621,440 bytes.
    counters.footprintBytes = (status->rssAnonKiB + status->rssShmemKiB + status->swapKiB) * 1024;
    return counters;
}

std::optional<int> ProcFsProcessTable::threadCount(Pid pid, PassRecords* pass) const {
    const auto status = readableStatus(pid, pass);
    if (!status) return std::nullopt;
    return status->threads;
}

std::optional<std::string> ProcFsProcessTable::executablePath(Pid pid, PassRecords* pass) const {
    if (!readableStatus(pid, pass)) return std::nullopt;
    return linkTarget(pid, pass);
}

std::string ProcFsProcessTable::shortName(Pid pid, PassRecords* pass) const {
    if (!readableStatus(pid, pass)) return {};
    const auto fields = stat(pid, pass);
    return fields ? fields->comm : std::string();
}

// The command line is read without `oneRecord`, as it can take several reads. A missing executable
// link does not stop the record from being built; it goes in as an empty path.
std::optional<std::string> ProcFsProcessTable::argumentRecord(Pid pid, PassRecords* pass) const {
    if (!readableStatus(pid, pass)) return std::nullopt;
    std::string commandLine;
    if (!readProcessFile(pid, "cmdline", commandLine, commandLineLimit)) return std::nullopt;
    return buildArgumentRecord(linkTarget(pid, pass).value_or(std::string()), commandLine);
}

bool ProcFsProcessTable::isSubreaper(Pid pid, PassRecords* pass) const {
    // Pid 1 counts whatever its name is, which also spares reading its `stat`; 0 and negative pids
    // do not count.
    if (pid <= 1) return pid == 1;
    const auto fields = stat(pid, pass);
    if (!fields) return false;
    for (const auto name : subreaperNames) {
        // The whole name must match: "systemd" counts, "systemd-logind" does not.
        if (fields->comm == name) return true;
    }
    return false;
}

// Climbs from parent to parent while the cgroup path stays the same. If 500, 400 and 300 share a
// scope and 300's parent is in another, the leader is 300. Gives 0 when `pid` itself is in no
// application scope.
Pid ProcFsProcessTable::applicationLeader(Pid pid, PassRecords* pass) const {
    const std::string scope = cgroup(pid, pass);
    if (!procfs::isApplicationCgroup(scope)) return 0;
    Pid leader = pid;
    // Bounds the climb, since parent records read at different moments need not form a proper
    // tree; after 32 steps the ancestor reached so far is the answer.
    for (int climbs = 0; climbs < 32; ++climbs) {
        const auto fields = stat(leader, pass);
        // A parent whose cgroup cannot be read yields "", which differs from the scope and ends
        // the climb at the current process.
        if (!fields || fields->ppid <= 1 || cgroup(fields->ppid, pass) != scope) break;
        leader = fields->ppid;
    }
    return leader;
}

// Returns 0 when the process cannot be read or when no application scope holds it, so 0 means that
// nobody is known to be responsible.
Pid ProcFsProcessTable::responsibleFor(Pid pid, PassRecords* pass) const {
    const auto fields = stat(pid, pass);
    if (!fields) return 0;
    // An app started by pid 1 or a service manager leads its own group; without
    // this, every process of a desktop session would belong to its service manager.
    if (isSubreaper(fields->ppid, pass)) return pid;
    return applicationLeader(pid, pass);
}

// Keeps the result of the search between calls and repeats it only when a cached process has gone
// or its pid has a different start time. An empty result is never treated as current, so it is
// searched for again on the next call.
std::vector<Pid> ProcFsProcessTable::sessionCriticalPids() const {
    std::lock_guard lock(criticalMutex_);
    bool current = !critical_.empty();
    for (const auto& [pid, started] : critical_) {
        const auto fields = stat(pid);
        current = current && fields && startedMicros(*fields) == started;
    }
    if (!current) {
        critical_.clear();
        for (const Pid pid : DesktopSession::findCriticalPids(options_.procRoot)) {
            // A process that exits between the search and this read is left out, as it has no
            // start time to check it by later.
            if (const auto fields = stat(pid)) critical_.emplace_back(pid, startedMicros(*fields));
        }
    }
    std::vector<Pid> pids;
    pids.reserve(critical_.size());
    for (const auto& entry : critical_) pids.push_back(entry.first);
    return pids;
}

std::optional<std::uint64_t> ProcFsProcessTable::swapUsedBytes() const {
    std::string text;
    if (!procfs::readFile(options_.procRoot + "/meminfo", text, 1 << 16)) return std::nullopt;
    return procfs::parseSwapUsed(text);
}

std::optional<std::string> ProcFsProcessTable::userName(std::uint32_t uid) const {
    std::string buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // Success with a null `found` means that no such user exists; this and a real error give the
    // same empty answer. The entry's strings point into `buffer`, so the name is copied out before
    // returning.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_name);
}

// Counts the cores now online and gives at least 1, even when the system cannot tell, so the
// result can be used as a divisor.
int ProcFsProcessTable::coreCount() const {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}

// A ratio of one to one, because `counters` already gives CPU time in nanoseconds.
TimeBase ProcFsProcessTable::timeBase() const {
    return TimeBase{1, 1};
}

Pid ProcFsProcessTable::selfPid() const {
    return ::getpid();
}

// The id taken at construction, the same one `access` and `readableStatus` compare against, so the
// answers agree even if the process changes its user later.
std::uint32_t ProcFsProcessTable::selfUid() const {
    return uid_;
}

}  // namespace halvex
