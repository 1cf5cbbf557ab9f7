#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Machine/Machine.h"

namespace halvex::test {

/// How a command-line program of the laptop's ended and what it printed.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs one of the laptop's command-line programs in this process:
/// `Command(out, err, settings...).run(args)`.
template <class Command, class... Settings>
Outcome runCommand(const std::vector<std::string>& args, Settings... settings) {
    std::ostringstream out, err;
    const int status = Command(out, err, settings...).run(args);
    return Outcome{status, out.str(), err.str()};
}

/// One SMC call on `machine` as the user `uid`; the controller's result byte, or the
/// user client's refusal code when it refuses.
inline std::int64_t smcWrite(Machine& machine, std::string_view key, const std::vector<std::uint8_t>& bytes,
                             uid_t uid = 0) {
    SMCKeyRecord request;
    request.setKey(SMCKeyStore::code(key));
    request.setDataSize(static_cast<std::uint32_t>(bytes.size()));
    request.setCommand(SMCKeyRecord::writeBytes);
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), SMCKeyRecord::dataCapacity),
                request.data());
    SMCKeyRecord reply;
    const auto code = machine.smcCall(request, reply, MachinePeer{uid, 0, 1});
    return code != iokit::kIOReturnSuccess ? code : reply.result();
}

/// Reads a key on `machine`: key info, then the bytes; empty when either fails.
inline std::vector<std::uint8_t> smcRead(Machine& machine, std::string_view key) {
    SMCKeyRecord request;
    request.setKey(SMCKeyStore::code(key));
    request.setCommand(SMCKeyRecord::readKeyInfo);
    SMCKeyRecord info;
    if (machine.smcCall(request, info, MachinePeer{}) != 0 || info.result() != 0) return {};
    request.setDataSize(info.dataSize());
    request.setCommand(SMCKeyRecord::readBytes);
    SMCKeyRecord reply;
    if (machine.smcCall(request, reply, MachinePeer{}) != 0 || reply.result() != 0) return {};
    const auto size = std::min<std::size_t>(info.dataSize(), SMCKeyRecord::dataCapacity);
    return {reply.data(), reply.data() + size};
}

}  // namespace halvex::test
