// The memory an update costs: a 100 MB archive is downloaded (in 16 KiB pieces, as the
// network client hands them over) and verified; the process's resident memory may grow
// by no more than the archive's size plus 16 MiB. And the memory of refusing a 512 MiB
// archive whose central directory lists millions of entries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "Halvex/Updater/UpdateError.h"
#include "Halvex/Updater/UpdatePipeline.h"
#include "Platform/Dispatch/ConcurrentQueue.h"
#include "Platform/Dispatch/DrainedMainQueue.h"
#include "Platform/Hex.h"
#include "Platform/UniqueFd.h"
#include "Support/App/UpdateSigningKeys.h"
#include "Support/ResidentMemory.h"
#include "Support/TempDirectory.h"
#include "Support/ZipBytes.h"

namespace {

using namespace halvex;

constexpr std::size_t archiveSize = 100 * 1000 * 1000;

/// Serves one file as the body of every request, piece by piece from the disk.
class FileHttpClient final : public HttpClient {
public:
    FileHttpClient(std::shared_ptr<MainQueue> mainQueue, std::string path)
        : mainQueue_(std::move(mainQueue)), path_(std::move(path)) {}
    void get(HttpRequest request, std::function<void(HttpResponse)> completion) override {
        UniqueFd file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
        std::uint8_t piece[16384];
        for (off_t at = 0;;) {
            const auto count = ::pread(file.get(), piece, sizeof piece, at);
            if (count <= 0 || !request.receive(200, std::span<const std::uint8_t>(piece, std::size_t(count))))
                break;
            at += count;
        }
        mainQueue_->async([completion] { completion(HttpResponse{.status = 200}); });
    }

private:
    std::shared_ptr<MainQueue> mainQueue_;
    std::string path_;
};

/// Writes `bytes` as the archive at `path` and describes it as the service would, signed with `keys`.
UpdateInfo writeSigned(const std::vector<std::uint8_t>& bytes, const std::string& path,
                       const test::UpdateSigningKeys& keys) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    return UpdateInfo{.version = "2.0.0",
                      .build = 101,
                      .url = "https://updates.test/a.zip",
                      .size = static_cast<std::int64_t>(bytes.size()),
                      .sha256 = hexText(digest),
                      .signature = keys.sign(bytes)};
}

/// What one install of the offered archive came to.
struct Outcome {
    UpdatePhase last;
    /// How far the resident memory rose above where it stood when the install began.
    double growthMiB = 0;
};

/// Downloads, verifies and unpacks the archive at `archive` through the install pipeline.
Outcome install(const test::TempDirectory& folder, const std::string& archive, const UpdateInfo& offer,
                const std::string& key) {
    auto mainQueue = std::make_shared<DrainedMainQueue>();
    auto pipeline = std::make_shared<UpdatePipeline>(UpdatePipeline::Collaborators{
        .mainQueue = mainQueue,
        .http = std::make_shared<FileHttpClient>(mainQueue, archive),
        .bundleInfo = [key](const std::string& name) -> std::optional<std::string> {
            if (name == "HXUpdatePublicKey") return key;
            if (name == "CFBundleVersion") return "100";
            return std::nullopt;
        },
        .bundlePath = folder.file("Halvex.app"),
        .workFolder = folder.file("Updates"),
        .files = BundleFileOperations::system(),
        .reveal = [](const std::string&) {},
        .relaunch = [](const std::string&) { return 0; },
        .terminate = [] {},
        .log = [](const std::string&) {},
    });
    // The worker thread that verifies and unpacks is started before the measurement:
    // its stack and allocator caches are not the pipeline's data.
    ConcurrentQueue::global()->sync([] {});
    Outcome outcome;
    const long grewKiB = test::peakGrowthKiB([&] {
        pipeline->run(offer, [&](UpdatePhase phase) { outcome.last = phase; });
        // Verification and unpacking run on a worker and report back to the main queue.
        do {
            mainQueue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (outcome.last.isBusy());
    });
    outcome.growthMiB = double(grewKiB) / 1024.0;
    return outcome;
}

void UpdateDownloadMemory(benchmark::State& state) {
    test::TempDirectory folder;
    test::UpdateSigningKeys keys;
    const std::string archive = folder.file("archive.zip");
    UpdateInfo offer;
    {
        std::vector<std::uint8_t> bytes(archiveSize);
        std::mt19937_64 random(7);
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
        offer = writeSigned(bytes, archive, keys);
    }
    for (auto _ : state) {
        const Outcome outcome = install(folder, archive, offer, keys.publicKeyBase64());
        const double limitMiB = double(archiveSize) / (1 << 20) + 16;
        state.counters["growth_MiB"] = outcome.growthMiB;
        state.counters["limit_MiB"] = limitMiB;
        // Random bytes verify but are no archive: the pipeline stops at unpacking.
        if (outcome.last.message != UpdateError::unpackFailed)
            state.SkipWithError(("unexpected: " + outcome.last.message).c_str());
        if (outcome.growthMiB > limitMiB)
            state.SkipWithError("memory grew by more than the archive and 16 MiB");
        std::printf("archive %.1f MiB, resident memory grew by %.1f MiB (limit %.1f MiB), phase: %s\n",
                    double(archiveSize) / (1 << 20), outcome.growthMiB, limitMiB,
                    outcome.last.message.c_str());
    }
}
BENCHMARK(UpdateDownloadMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

/// A signed archive of the largest size fetched whose central directory lists millions of
/// entries, all sharing one local header: loaded, the directory took gigabytes. It is
/// refused when its entries are counted, before it is loaded: the resident memory may
/// grow by less than twice the archive's size (the archive itself is read whole to be
/// verified).
void UpdateRefusalMemory(benchmark::State& state) {
    test::TempDirectory folder;
    test::UpdateSigningKeys keys;
    const std::string archive = folder.file("archive.zip");
    UpdateInfo offer;
    std::uint64_t entries = 0;
    {
        test::ZipBytes zip;
        const auto entry = zip.local("Halvex.app/x", "x");
        constexpr std::uint64_t header = 46 + 12;  // a central header with its name
        constexpr std::uint64_t ends = 56 + 20 + 22;
        entries = (UpdatePipeline::largestArchive - (30 + 12 + 1) - ends) / header;
        zip.central(entry, entries);
        offer = writeSigned(zip.finish({.zip64 = true}), archive, keys);
    }
    for (auto _ : state) {
        const Outcome outcome = install(folder, archive, offer, keys.publicKeyBase64());
        const double archiveMiB = double(offer.size) / (1 << 20);
        state.counters["archive_MiB"] = archiveMiB;
        state.counters["entries"] = double(entries);
        state.counters["growth_MiB"] = outcome.growthMiB;
        state.counters["limit_MiB"] = 2 * archiveMiB;
        if (outcome.last.message != UpdateError::unpackFailed)
            state.SkipWithError(("unexpected: " + outcome.last.message).c_str());
        if (outcome.growthMiB >= 2 * archiveMiB)
            state.SkipWithError("memory grew by twice the archive or more");
        std::printf(
            "archive %.1f MiB of %llu entries, resident memory grew by %.1f MiB (limit %.1f MiB), "
            "phase: %s\n",
            archiveMiB, static_cast<unsigned long long>(entries), outcome.growthMiB, 2 * archiveMiB,
            outcome.last.message.c_str());
    }
}
BENCHMARK(UpdateRefusalMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
