// Feeds arbitrary bytes to the daemon as one request line: the decoder, every command's
// argument checks and write rules, and the reply's encoding must take anything without a
// crash or a sanitizer report. A request that decodes must encode back to itself.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "HalvexCore/HelperProtocol/HelperRequest.h"
#include "HalvexHelper/HelperCommands.h"
#include "Platform/RootPrefix.h"
#include "Support/HelperFakes.h"

namespace {

using namespace halvex;

/// A daemon's command layer without an SMC, on scripted fakes that never wait.
struct Commands {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>(clock);
    test::HelperFakes fakes;
    std::shared_ptr<SMCAccess> smc = std::make_shared<SMCAccess>(nullptr);
    HelperAdapterCut adapterCut{smc, fakes.adapter, sleeper};
    HelperSleep sleep{fakes.pmset};
    HelperNativeLimit nativeLimit{fakes.nativeLimit, sleeper};
    HelperCommands commands{HelperCommands::Context{
        *smc, adapterCut, sleep, nativeLimit,
        [] { return HelperStatus("1.3.8", 1, false, false, false, std::nullopt, "smc", Date{}); }, [] {}}};
};

std::string gRoot;

void removeRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(gRoot, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // An empty root: the marker and the log land nowhere outside it (their folders are
    // missing, so writing them fails quietly and fast).
    std::string pattern = "/tmp/halvex-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ::abort();
    gRoot = pattern;
    std::atexit(removeRoot);
    RootPrefix::overrideForProcess(gRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Commands daemon;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    HelperRequest request(HelperCommand::ping);
    try {
        request = HelperRequest::decode(line);
    } catch (const HelperDecodingError&) {
        return 0;
    }
    if (HelperRequest::decode(request.encode()) != request) ::abort();
    const HelperReply reply = daemon.commands.process(request);
    if (reply.id != request.id) ::abort();
    (void)reply.encode();
    return 0;
}
