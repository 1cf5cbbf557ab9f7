#include "Platform/IOKit/PowerSourceNotification.h"

#include "Platform/Simulated/MachineWire.h"

namespace halvex::iokit {

std::unique_ptr<PowerSourceNotification> PowerSourceNotification::create(std::function<void()> callback) {
    if (!callback) return nullptr;
    auto link = MachineClient::open(machinewire::eventsService);
    if (!link) return nullptr;
    link->waitWithoutTimeout();  // events may be hours apart
    return std::make_unique<PowerSourceNotification>(std::move(link), std::move(callback));
}

PowerSourceNotification::PowerSourceNotification(std::unique_ptr<MachineClient> link,
                                                 std::function<void()> callback)
    : link_(std::move(link)), callback_(std::move(callback)), thread_([this] { deliver(); }) {}

PowerSourceNotification::~PowerSourceNotification() {
    link_->shutdown();  // ends the thread's read
    thread_.join();
}

void PowerSourceNotification::deliver() {
    std::string line;
    while (link_->readLine(line, machinewire::maxGreetingLength) == SocketReader::Result::ok) {
        if (line == machinewire::powerSourceEvent) callback_();
    }
}

}  // namespace halvex::iokit
