/*
 * Serves one Machine to many clients over a Unix socket. An accept thread waits on the listener
 * and a wake-up pipe, admits a peer if its user has a slot left, and gives it a thread of its own.
 * The first line a client sends names its service: binary SMC records, JSON control lines or
 * pushed events. The connection list is guarded by mutex_; a finished thread only sets its done
 * flag, and the next admission or stop() joins it. stop() ends the accept thread before the
 * connections, so none can be added behind its back.
 */
#include "Machine/MachineServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "Machine/ControlService.h"
#include "Platform/ByteOrder.h"
#include "Platform/Dispatch/ThreadName.h"
#include "Platform/Simulated/MachineWire.h"
#include "Platform/Socket/SocketReader.h"

namespace halvex {
namespace {

// False means the peer can no longer be written to, which the service loops take as the end of the
// connection.
bool sendLine(UnixSocket& socket, const std::string& text) {
    return socket.sendAll(text + "\n");
}

}  // namespace

MachineServer::MachineServer(Machine& machine, std::string socketPath, Timeouts timeouts)
    : machine_(machine), socketPath_(std::move(socketPath)), timeouts_(timeouts) {}

MachineServer::~MachineServer() {
    stop();
}

// Does nothing while the accept thread exists. After stop() it may be called again, as the
// listener and pipe are made anew.
void MachineServer::start() {
    if (acceptThread_.joinable()) return;
    listener_ = UnixSocket::listenAt(socketPath_, 0666, 64);
    struct stat info;
    // Remembers which file was bound, so that stop() can tell it from one that another server has
    // since put at the same path.
    if (::stat(socketPath_.c_str(), &info) == 0) {
        socketDevice_ = info.st_dev;
        socketInode_ = info.st_ino;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create the server's wake-up pipe");
    }
    wakeRead_.reset(pipeFds[0]);
    wakeWrite_.reset(pipeFds[1]);
    // Started last, because acceptLoop() reads the listener and the pipe without a lock.
    acceptThread_ = std::thread([this] {
        ThreadName::setCurrent(threadName);
        acceptLoop();
    });
}

// The order matters: wake and join the accept thread, shut the sockets down to release threads
// blocked on them, join those threads, then remove the socket file. A second call returns at once,
// since the accept thread is no longer joinable.
void MachineServer::stop() {
    if (!acceptThread_.joinable()) return;
    const char wake = 1;
    (void)!::write(wakeWrite_.get(), &wake, 1);
    acceptThread_.join();

    // Keeps the connections alive until their threads are joined, as those threads hold references
    // to them. The joins happen after the lock is released.
    std::list<std::unique_ptr<Connection>> ending;
    {
        std::lock_guard lock(mutex_);
        for (auto& connection : connections_) ::shutdown(connection->socket.fd(), SHUT_RDWR);
        ending.swap(connections_);
    }
    for (auto& connection : ending) connection->thread.join();

    // Remove the socket only if it is still the one this server bound.
    struct stat info;
    if (::stat(socketPath_.c_str(), &info) == 0 && info.st_dev == socketDevice_ &&
        info.st_ino == socketInode_) {
        ::unlink(socketPath_.c_str());
    }
    listener_.close();
    wakeRead_.reset();
    wakeWrite_.reset();
}

// Runs until the pipe becomes readable or poll() fails for a reason other than a signal. Peers
// that cannot be accepted, identified or given a slot are dropped without a reply.
void MachineServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listener_.fd(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before the listener, so a queue of waiting clients cannot delay stop().
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        UnixSocket socket = listener_.accept();
        if (!socket.valid()) continue;
        const auto peer = socket.peerCredentials();
        if (!peer) continue;

        // Read before the lock is taken, which keeps this call into the machine out of the locked
        // section.
        const uid_t consoleUid = machine_.system().consoleUser().uid;
        std::lock_guard lock(mutex_);
        // Ended connections are removed before the slots are counted, otherwise they would still
        // use up the total.
        reapLocked();
        if (!hasSlotLocked(peer->uid, consoleUid)) continue;
        // A peer that connects and says nothing does not keep its slot.
        socket.setTimeouts(timeouts_.greeting);
        auto connection = std::make_unique<Connection>();
        connection->socket = std::move(socket);
        connection->id = ++nextConnection_;
        connection->peer = *peer;
        // The list owns the connection through a pointer, so this reference stays valid while
        // other entries come and go, until the entry is reaped or stop() has joined the thread.
        Connection& started = *connection;
        connections_.push_back(std::move(connection));
        started.thread = std::thread([this, &started] {
            ThreadName::setCurrent(threadName);
            serve(started);
            // The peer sees the end now; the descriptor itself is closed when the
            // connection is reaped, so that stop() never shuts down a reused number.
            ::shutdown(started.socket.fd(), SHUT_RDWR);
            started.done = true;
        });
    }
}

// The total counts every entry, while root's and finished connections are left out of the user
// counts. With one connection of root, two of console user 501 and three of user 502, all active,
// a new one from 502 is judged with total 6, own 3 and others 3; one from 501 with own 2.
bool MachineServer::hasSlotLocked(uid_t uid, uid_t consoleUid) const {
    UserShares::Held held;
    held.total = connections_.size();
    for (const auto& connection : connections_) {
        const uid_t holder = connection->peer.uid;
        if (connection->done || holder == 0) continue;
        if (holder == uid) ++held.own;
        if (holder != consoleUid) ++held.others;
    }
    return shares.admits(uid, consoleUid, held);
}

void MachineServer::reapLocked() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            // The join has to come first: destroying a std::thread that is still joinable ends the
            // process. It is brief, because done is the last thing the thread sets.
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

// The greeting time limit applies until a service replaces it. The reader is handed on to the
// service, so input it has already taken past the greeting is not lost.
void MachineServer::serve(Connection& connection) {
    SocketReader reader(connection.socket.fd());
    std::string service;
    if (reader.readLine(service, machinewire::maxGreetingLength) != SocketReader::Result::ok) return;
    if (service == machinewire::smcService) {
        connection.socket.setReceiveTimeout(timeval{0, 0});
        if (sendLine(connection.socket, std::string(machinewire::greetingAccepted)))
            serveSMC(connection, reader);
    } else if (service == machinewire::controlService) {
        connection.socket.setTimeouts(timeouts_.idle);
        if (sendLine(connection.socket, std::string(machinewire::greetingAccepted)))
            serveControl(connection, reader);
        // Runs however the session ended, even if the greeting could not be sent, so that no
        // assertion outlives its connection.
        machine_.dropAssertions(connection.id);
    } else if (service == machinewire::eventsService) {
        // The baseline is taken before the greeting, so that a change the subscriber
        // makes right after it has been greeted is never part of the baseline.
        const PowerSourceState baseline = machine_.powerSourceState();
        const std::uint64_t sleepCursor = machine_.systemSleep().eventCount();
        if (sendLine(connection.socket, std::string(machinewire::greetingAccepted)))
            serveEvents(connection, baseline, sleepCursor);
    } else {
        sendLine(connection.socket, "unknown service");
    }
}

// Reads fixed-size records and answers each with a result code, little-endian, followed by the
// reply record. A refused call is reported in that code and the link stays open; only a failed
// read or send ends it.
void MachineServer::serveSMC(Connection& connection, SocketReader& reader) {
    const MachinePeer peer{connection.peer.uid, connection.peer.pid, connection.id};
    SMCKeyRecord request;
    while (reader.readExact(request.bytes.data(), SMCKeyRecord::size) == SocketReader::Result::ok) {
        SMCKeyRecord reply;
        const auto code = static_cast<std::uint32_t>(machine_.smcCall(request, reply, peer));
        std::uint8_t out[machinewire::smcReplyHeader + SMCKeyRecord::size];
        storeLittleEndian(out, code);
        std::copy(reply.bytes.begin(), reply.bytes.end(), out + machinewire::smcReplyHeader);
        if (!connection.socket.sendAll(out, sizeof out)) return;
    }
}

void MachineServer::serveEvents(Connection& connection, PowerSourceState last, std::uint64_t sleepCursor) {
    // The laptop moves on its own clock, not by requests, so it is looked at in turns.
    for (;;) {
        pollfd entry{connection.socket.fd(), POLLIN, 0};
        // The wait sets the pace and also notices a hang-up. A timeout and an interrupted wait
        // both go on to look at the machine.
        const int ready = ::poll(&entry, 1, eventPollMilliseconds);
        if (ready < 0 && errno != EINTR) return;
        // Anything readable is the end: the subscriber closed, or the server shut the connection.
        if (ready > 0) return;
        for (const SleepWakeEvent event : machine_.systemSleep().eventsSince(sleepCursor)) {
            const auto line =
                event == SleepWakeEvent::willSleep ? machinewire::willSleepEvent : machinewire::didWakeEvent;
            if (!sendLine(connection.socket, std::string(line))) return;
        }
        const PowerSourceState now = machine_.powerSourceState();
        // Only the states at two successive looks are compared: several changes within one
        // interval give one event, and a change undone within it gives none. The event line
        // carries no values, so a subscriber has to ask for the new state.
        if (now == last) continue;
        last = now;
        if (!sendLine(connection.socket, std::string(machinewire::powerSourceEvent))) return;
    }
}

// Answers one line of JSON with one line of JSON. A line that does not parse gets an error reply
// and the session goes on, but after one that is too long the session ends, as its remainder would
// be read as further requests.
void MachineServer::serveControl(Connection& connection, SocketReader& reader) {
    const MachinePeer peer{connection.peer.uid, connection.peer.pid, connection.id};
    ControlService control(machine_);
    std::string line;
    for (;;) {
        const auto result = reader.readLine(line, machinewire::maxControlLine);
        if (result == SocketReader::Result::tooLong) {
            sendLine(connection.socket, ControlService::invalidRequest().dump());
            return;
        }
        if (result != SocketReader::Result::ok) return;
        // The last argument turns exceptions off, so bad input gives a discarded value rather than
        // unwinding the thread.
        const auto request = nlohmann::json::parse(line, nullptr, false);
        const auto reply =
            request.is_discarded() ? ControlService::invalidRequest() : control.handle(request, peer);
        // Assertions live as long as the connection that made them: such a connection is
        // held open while idle, as the process holding them expects.
        if (request.is_object()) {
            const auto op = request.find("op");
            if (op != request.end() && op->is_string() &&
                op->get_ref<const std::string&>() == machinewire::op::createAssertion) {
                // Removes the idle limit for the rest of the session; nothing in this loop sets it
                // again.
                connection.socket.setReceiveTimeout(timeval{0, 0});
            }
        }
        // Strings that are not valid UTF-8, such as a name a client supplied, would make dump()
        // throw by default; here the bad bytes are replaced. The compact form contains no line
        // break, which keeps the reply to one line.
        if (!sendLine(connection.socket,
                      reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))) {
            return;
        }
    }
}

}  // namespace halvex
