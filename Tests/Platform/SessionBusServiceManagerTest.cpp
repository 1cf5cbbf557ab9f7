/*
 * Tests the request for a transient scope over a real D-Bus daemon started on a socket in a
 * temporary folder. A fake manager claims the systemd name on that bus, decodes incoming calls on
 * its own thread and stores them as plain structs, which the test compares whole. Pointing
 * DBUS_SESSION_BUS_ADDRESS at the socket keeps the requests away from the user's real session bus.
 * The order matters: the daemon's socket must exist before the manager connects, and the manager
 * must own its name before the request is sent. The failure test leaves out first the bus and then
 * the manager.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Process/SessionBusServiceManager.h"
#include "Support/ScopedEnvironment.h"
#include "Support/SpawnedProcess.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

/// One StartTransientUnit call as the manager received it.
struct Received {
    std::string unit;
    std::string mode;
    std::map<std::string, std::string> texts;  ///< the string properties
    // Filled from a property holding an array of unsigned 32-bit numbers, whatever the property is
    // called.
    std::vector<std::uint32_t> pids;
    // Number of entries in the call's last argument, which are counted but not decoded.
    std::size_t auxiliaryUnits = 0;
    bool operator==(const Received&) const = default;
};

// Walks the array of name and value pairs and returns a negative errno on failure. Entering a pair
// gives a positive number, and 0 at the end of the array, which ends the loop. Each branch must
// consume the whole variant, or leaving the pair fails. Strings and arrays point into the message,
// so they are copied out.
int readProperties(sd_bus_message* call, Received& received) {
    int result = sd_bus_message_enter_container(call, 'a', "(sv)");
    while (result >= 0 && (result = sd_bus_message_enter_container(call, 'r', "sv")) > 0) {
        const char* name = nullptr;
        result = sd_bus_message_read(call, "s", &name);
        if (result < 0) break;
        const char* contents = nullptr;
        // Peeking gives the type inside the variant without consuming it, so the matching read can
        // be chosen.
        if (sd_bus_message_peek_type(call, nullptr, &contents) < 0) return -EINVAL;
        if (std::string(contents) == "s") {
            const char* text = nullptr;
            result = sd_bus_message_read(call, "v", "s", &text);
            if (result >= 0) received.texts[name] = text;
        } else if (std::string(contents) == "au") {
            result = sd_bus_message_enter_container(call, 'v', "au");
            const void* data = nullptr;
            std::size_t size = 0;
            if (result >= 0) result = sd_bus_message_read_array(call, 'u', &data, &size);
            const auto* pids = static_cast<const std::uint32_t*>(data);
            // The size is in bytes: one process id arrives as 4 bytes, and 4 / 4 gives one
            // element.
            if (result >= 0) received.pids.assign(pids, pids + size / sizeof(std::uint32_t));
            if (result >= 0) result = sd_bus_message_exit_container(call);
        } else {
            // Values of other types leave no trace in the record, so a comparison of records says
            // nothing about them.
            result = sd_bus_message_skip(call, "v");
        }
        if (result >= 0) result = sd_bus_message_exit_container(call);
    }
    // Without leaving the outer array, the caller could not go on to the next argument.
    if (result >= 0) result = sd_bus_message_exit_container(call);
    return result;
}

/// The service manager's side of the bus: answers StartTransientUnit and records each call.
class RecordingManagerOnBus {
public:
    explicit RecordingManagerOnBus(const std::string& address) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        // Makes the connection register with the daemon as a client, which it needs before it can
        // ask for a name.
        sd_bus_set_bus_client(bus_, 1);
        // The object is added before the name is requested, so a caller that finds the name also
        // finds the method. If a step fails, the later ones are skipped and no thread starts.
        ready_ = sd_bus_start(bus_) >= 0 &&
                 sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/systemd1",
                                          "org.freedesktop.systemd1.Manager", vtable, this) >= 0 &&
                 sd_bus_request_name(bus_, "org.freedesktop.systemd1", 0) >= 0;
        // Started last, because a bus connection must not be used from two threads at once.
        if (ready_) thread_ = std::thread([this] { serve(); });
    }
    ~RecordingManagerOnBus() {
        stop_ = true;
        // The thread still uses the connection, so it has to end before the connection is closed.
        if (thread_.joinable()) thread_.join();
        sd_bus_flush_close_unref(bus_);
    }
    RecordingManagerOnBus(const RecordingManagerOnBus&) = delete;
    RecordingManagerOnBus& operator=(const RecordingManagerOnBus&) = delete;

    bool ready() const { return ready_; }
    // Returns a copy made under the lock, since the serving thread may be appending.
    std::vector<Received> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // Reads the arguments in signature order: unit and mode, properties, then auxiliary units. A
    // negative return makes the library answer the caller with an error, and such a call is not
    // recorded.
    static int startTransientUnit(sd_bus_message* call, void* self, sd_bus_error*) {
        Received received;
        const char* unit = nullptr;
        const char* mode = nullptr;
        int result = sd_bus_message_read(call, "ss", &unit, &mode);
        if (result >= 0) {
            received.unit = unit;
            received.mode = mode;
            result = readProperties(call, received);
        }
        if (result >= 0) result = sd_bus_message_enter_container(call, 'a', "(sa(sv))");
        while (result >= 0 && (result = sd_bus_message_skip(call, "(sa(sv))")) > 0) ++received.auxiliaryUnits;
        if (result < 0) return result;
        auto* manager = static_cast<RecordingManagerOnBus*>(self);
        {
            std::lock_guard lock(manager->mutex_);
            manager->calls_.push_back(std::move(received));
        }
        // Sent after the record is stored, so a caller that has its reply can rely on calls()
        // including it.
        return sd_bus_reply_method_return(call, "o", "/org/freedesktop/systemd1/job/1");
    }

    void serve() {
        while (!stop_) {
            // A positive result means something was handled and more may be waiting, so processing
            // repeats before any sleep. The wait below is capped at 50,000 microseconds, so stop_
            // is noticed within about 50 ms.
            if (sd_bus_process(bus_, nullptr) > 0) continue;
            sd_bus_wait(bus_, 50'000);
        }
    }

    static constexpr sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("StartTransientUnit", "ssa(sv)a(sa(sv))", "o", startTransientUnit,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Received> calls_;
};

TEST(SessionBusServiceManagerTest, AsksTheManagerOnTheSessionBusForATransientScope) {
    test::TempDirectory folder;
    const std::string socket = folder.file("bus");
    const std::string address = "unix:path=" + socket;
    test::SpawnedProcess daemon("dbus-daemon", {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                "--nosyslog", "--address=" + address});
    // The daemon creates its socket some time after it is spawned. Polling no descriptors is a 10
    // ms sleep, so 1000 rounds allow roughly 10 seconds.
    for (int i = 0; i < 1000 && !std::filesystem::exists(socket); ++i) ::poll(nullptr, 0, 10);
    ASSERT_TRUE(std::filesystem::exists(socket)) << "the session bus did not start";
    const RecordingManagerOnBus manager(address);
    ASSERT_TRUE(manager.ready());
    const test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());

    EXPECT_EQ(SessionBusServiceManager().startTransientScope("halvex-guard-4242.scope", 4242,
                                                             "Halvex crash guardian"),
              0);
    // Comparing the whole list also proves that exactly one call was made. The process id travels
    // as an array with one element.
    const std::vector<Received> expected = {
        {"halvex-guard-4242.scope",
         "fail",
         {{"Description", "Halvex crash guardian"}, {"CollectMode", "inactive-or-failed"}},
         {4242},
         0}};
    EXPECT_EQ(manager.calls(), expected);
}

TEST(SessionBusServiceManagerTest, WithoutABusOrAManagerTheRequestFails) {
    test::TempDirectory folder;
    {
        const std::string nowhere = "unix:path=" + folder.file("none");
        const test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str());
        // Nothing listens at this path, so connecting already fails.
        EXPECT_NE(SessionBusServiceManager().startTransientScope("x.scope", 4242, "x"), 0);
    }
    // A bus on which no manager answers.
    const std::string socket = folder.file("bus");
    test::SpawnedProcess daemon("dbus-daemon", {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                "--nosyslog", "--address=unix:path=" + socket});
    for (int i = 0; i < 1000 && !std::filesystem::exists(socket); ++i) ::poll(nullptr, 0, 10);
    const std::string address = "unix:path=" + socket;
    const test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    // The daemon accepts the connection, but this test starts no manager to claim the name, so the
    // failure comes from a later stage than above.
    EXPECT_NE(SessionBusServiceManager().startTransientScope("x.scope", 4242, "x"), 0);
    // Process id 1 is refused with a positive errno value, unlike the negative ones that sd-bus
    // functions return.
    EXPECT_EQ(SessionBusServiceManager().startTransientScope("x.scope", 1, "x"), EINVAL);
}

}  // namespace
}  // namespace halvex
