/*
 * Runs a thread that blocks reading lines and passes each to the handler until a read fails or the
 * destructor shuts the connection down.
 */
#include "Platform/Simulated/MachineEventStream.h"

#include "Platform/Simulated/MachineWire.h"

namespace halvex {

std::unique_ptr<MachineEventStream> MachineEventStream::open(std::function<void(const std::string&)> onLine) {
    if (!onLine) return nullptr;
    auto link = MachineClient::open(machinewire::eventsService);
    if (!link) return nullptr;
    link->waitWithoutTimeout();  // events may be hours apart
    return std::make_unique<MachineEventStream>(std::move(link), std::move(onLine));
}

MachineEventStream::MachineEventStream(std::unique_ptr<MachineClient> link,
                                       std::function<void(const std::string&)> onLine)
    : link_(std::move(link)), onLine_(std::move(onLine)), thread_([this] { deliver(); }) {}

// The handler must not destroy its own stream: the join would then wait on the calling thread.
MachineEventStream::~MachineEventStream() {
    link_->shutdown();  // ends the thread's read
    thread_.join();
}

// An overlong or broken line ends delivery for good, with no notice to the handler.
void MachineEventStream::deliver() {
    std::string line;
    while (link_->readLine(line, machinewire::maxGreetingLength) == SocketReader::Result::ok) onLine_(line);
}

}  // namespace halvex
