// The memory an update costs: a 100 MB archive is downloaded (in 16 KiB pieces, as the
// network client hands them over) and verified; the process's resident memory may grow
// by no more than the archive's size plus 16 MiB.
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
#include "Support/TempDirectory.h"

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

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

void UpdateDownloadMemory(benchmark::State& state) {
    test::TempDirectory folder;
    test::UpdateSigningKeys keys;
    const std::string archive = folder.file("archive.zip");
    UpdateInfo offer{.version = "2.0.0", .build = 101, .url = "https://updates.test/a.zip"};
    {
        std::vector<std::uint8_t> bytes(archiveSize);
        std::mt19937_64 random(7);
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
        std::ofstream(archive, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::uint8_t digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, bytes.data(), bytes.size());
        offer.size = static_cast<std::int64_t>(bytes.size());
        offer.sha256 = hexText(digest);
        offer.signature = keys.sign(bytes);
    }
    const std::string key = keys.publicKeyBase64();
    for (auto _ : state) {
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
        });
        // The worker thread that verifies and unpacks is started before the measurement:
        // its stack and allocator caches are not the pipeline's data.
        ConcurrentQueue::global()->sync([] {});
        // The peak is measured from here: clear_refs 5 resets the high-water mark.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKiB("VmRSS:");
        UpdatePhase last;
        pipeline->run(offer, [&](UpdatePhase phase) { last = phase; });
        // Verification and unpacking run on a worker and report back to the main queue.
        do {
            mainQueue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (last.isBusy());
        const long peak = statusKiB("VmHWM:");
        const double growthMiB = double(peak - before) / 1024.0;
        const double limitMiB = double(archiveSize) / (1 << 20) + 16;
        state.counters["growth_MiB"] = growthMiB;
        state.counters["limit_MiB"] = limitMiB;
        // Random bytes verify but are no archive: the pipeline stops at unpacking.
        if (last.message != UpdateError::unpackFailed)
            state.SkipWithError(("unexpected: " + last.message).c_str());
        if (growthMiB > limitMiB) state.SkipWithError("memory grew by more than the archive and 16 MiB");
        std::printf("archive %.1f MiB, resident memory grew by %.1f MiB (limit %.1f MiB), phase: %s\n",
                    double(archiveSize) / (1 << 20), growthMiB, limitMiB, last.message.c_str());
    }
}
BENCHMARK(UpdateDownloadMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
