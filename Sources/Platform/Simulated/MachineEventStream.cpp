#include "Platform/Simulated/MachineEventStream.h"

#include "Platform/Simulated/MachineWire.h"

namespace halvex {

std::unique_ptr<MachineEventStream> MachineEventStream::open(std::function<void(const std::string&)> onLine,
                                                             std::function<void()> onEnd) {
    if (!onLine) return nullptr;
    auto link = MachineClient::open(machinewire::eventsService);
    if (!link) return nullptr;
    link->waitWithoutTimeout();  // events may be hours apart
    return std::make_unique<MachineEventStream>(std::move(link), std::move(onLine), std::move(onEnd));
}

MachineEventStream::MachineEventStream(std::unique_ptr<MachineClient> link,
                                       std::function<void(const std::string&)> onLine,
                                       std::function<void()> onEnd)
    : link_(std::move(link)),
      onLine_(std::move(onLine)),
      onEnd_(std::move(onEnd)),
      thread_([this] { deliver(); }) {}

MachineEventStream::~MachineEventStream() {
    closing_ = true;
    link_->shutdown();  // ends the thread's read
    thread_.join();
}

void MachineEventStream::deliver() {
    std::string line;
    while (link_->readLine(line, machinewire::maxGreetingLength) == SocketReader::Result::ok) onLine_(line);
    if (onEnd_ && !closing_) onEnd_();
}

}  // namespace halvex
