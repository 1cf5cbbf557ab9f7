/*
 * Talks to other programs' accessibility objects over D-Bus, each addressed by a bus name and an
 * object path. Reads are blocking calls, and the tree walks build on them, asking for an object's
 * states first and cutting off branches that lack the wanted ones. Signals take another way: the
 * handler installed by listenFor runs while receiveEvents works through the bus's queue and
 * appends to events_, from which the waiting methods take what they want. After keepStates the
 * same handler also updates the kept states and drops outdated names, so state and name reads run
 * the queue first and then answer from memory. Nothing is heard before listenFor or keepStates was
 * called.
 */
#include "Support/AccessibilityClient.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace halvex::test {
namespace {

constexpr char accessibleInterface[] = "org.a11y.atspi.Accessible";
constexpr char valueInterface[] = "org.a11y.atspi.Value";
constexpr char registryName[] = "org.a11y.atspi.Registry";
constexpr char rootPath[] = "/org/a11y/atspi/accessible/root";
constexpr char registryPath[] = "/org/a11y/atspi/registry";
/// The signals of objects' events (state changes, property changes, …) and of windows' (activation).
constexpr const char* eventSignals[] = {"type='signal',interface='org.a11y.atspi.Event.Object'",
                                        "type='signal',interface='org.a11y.atspi.Event.Window'"};
/// AT-SPI's state numbers.
constexpr unsigned stateEnabled = 8;
constexpr unsigned stateShowing = 25;
constexpr unsigned stateVisible = 30;
/// AT-SPI's states by the names its events give them, in the order of their numbers.
constexpr const char* stateNames[] = {"invalid",         "active",
                                      "armed",           "busy",
                                      "checked",         "collapsed",
                                      "defunct",         "editable",
                                      "enabled",         "expandable",
                                      "expanded",        "focusable",
                                      "focused",         "has-tooltip",
                                      "horizontal",      "iconified",
                                      "modal",           "multi-line",
                                      "multiselectable", "opaque",
                                      "pressed",         "resizable",
                                      "selectable",      "selected",
                                      "sensitive",       "showing",
                                      "single-line",     "stale",
                                      "transient",       "vertical",
                                      "visible",         "manages-descendants",
                                      "indeterminate",   "required",
                                      "truncated",       "animated",
                                      "invalid-entry",   "supports-autocompletion",
                                      "selectable-text", "is-default",
                                      "visited",         "checkable",
                                      "has-popup",       "read-only"};
/// Bounds the walk of a tree that would be larger than any screen of the application.
constexpr std::size_t maxNodes = 5000;
/// A call to an application that does not answer in this time counts as failed.
constexpr std::uint64_t callTimeoutMicroseconds = 10'000'000;

// Holds what one call leaves behind and releases it at the end of the scope, whether the call
// succeeded or not. Strings and arrays read from the reply point into it, so they must be copied
// before this object goes.
struct BusCall {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    ~BusCall() {
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
    }
};

// Returns a started connection that the caller must release; when a step fails, it is released
// here before the throw.
sd_bus* connect(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) throw std::runtime_error("sd_bus_new failed");
    // The address and the bus-client setting have to be in place before sd_bus_start, which begins
    // connecting with them.
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_set_method_call_timeout(bus, callTimeoutMicroseconds) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        throw std::runtime_error("cannot connect to the bus at " + address);
    }
    return bus;
}

// The states lie in 32-bit words, lowest number first: 25 is bit 25 of word 0, 41 is bit 9 of word
// 1. A state beyond the words given counts as not set.
bool hasState(const std::vector<std::uint32_t>& words, unsigned state) {
    const unsigned word = state / 32;
    return word < words.size() && (words[word] & (1u << (state % 32))) != 0;
}

// A failed call, a missing property and a value of another type all give none; callers cannot tell
// them apart.
std::optional<double> doubleProperty(sd_bus* bus, const AccessibilityClient::Node& node, const char* name) {
    BusCall call;
    double value = 0;
    if (sd_bus_get_property(bus, node.bus.c_str(), node.path.c_str(), valueInterface, name, &call.error,
                            &call.reply, "d") < 0 ||
        sd_bus_message_read(call.reply, "d", &value) < 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::string AccessibilityClient::busAddress(const std::string& sessionAddress) {
    sd_bus* session = connect(sessionAddress);
    BusCall call;
    const char* address = nullptr;
    // The session bus starts the accessibility bus on this first request.
    const int result = sd_bus_call_method(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                          "GetAddress", &call.error, &call.reply, "");
    // The address is copied out of the reply, and the session connection is closed before the
    // result is judged, so that the throw below does not leak it.
    std::string accessibilityAddress;
    if (result >= 0 && sd_bus_message_read(call.reply, "s", &address) >= 0 && address)
        accessibilityAddress = address;
    sd_bus_flush_close_unref(session);
    if (accessibilityAddress.empty()) {
        throw std::runtime_error(std::string("no accessibility bus: ") +
                                 (call.error.message ? call.error.message : std::strerror(-result)));
    }
    return accessibilityAddress;
}

// Two connections are made in turn: a short one to the session bus, which only asks for the
// address, and then the lasting one to the accessibility bus.
AccessibilityClient::AccessibilityClient(const std::string& sessionAddress)
    : bus_(connect(busAddress(sessionAddress))) {}

AccessibilityClient::~AccessibilityClient() {
    // Sends what is still queued before it closes the connection.
    sd_bus_flush_close_unref(bus_);
}

// A failed call gives an empty list, so an object that has gone looks like one without children,
// and the walks simply go on.
std::vector<AccessibilityClient::Node> AccessibilityClient::children(const Node& node) {
    std::vector<Node> found;
    BusCall call;
    if (sd_bus_call_method(bus_, node.bus.c_str(), node.path.c_str(), accessibleInterface, "GetChildren",
                           &call.error, &call.reply, "") < 0)
        return found;
    // Inside the array each read takes one pair and returns 0 at the end, which stops the loop.
    // The two pointers belong to the reply; the Node copies their text.
    if (sd_bus_message_enter_container(call.reply, 'a', "(so)") < 0) return found;
    const char* bus = nullptr;
    const char* path = nullptr;
    while (sd_bus_message_read(call.reply, "(so)", &bus, &path) > 0) found.push_back({bus, path});
    return found;
}

std::optional<AccessibilityClient::Node> AccessibilityClient::parent(const Node& node) {
    BusCall call;
    const char* bus = nullptr;
    const char* path = nullptr;
    if (sd_bus_get_property(bus_, node.bus.c_str(), node.path.c_str(), accessibleInterface, "Parent",
                            &call.error, &call.reply, "(so)") < 0 ||
        sd_bus_message_read(call.reply, "(so)", &bus, &path) < 0 || !bus || !path)
        return std::nullopt;
    return Node{bus, path};
}

// Always asks the application, even while states and names are kept. Other methods rely on this
// round trip to know that earlier signals have arrived.
std::optional<std::string> AccessibilityClient::roleName(const Node& node) {
    BusCall call;
    const char* role = nullptr;
    if (sd_bus_call_method(bus_, node.bus.c_str(), node.path.c_str(), accessibleInterface, "GetRoleName",
                           &call.error, &call.reply, "") < 0 ||
        sd_bus_message_read(call.reply, "s", &role) < 0 || !role)
        return std::nullopt;
    return std::string(role);
}

std::optional<std::string> AccessibilityClient::name(const Node& node) {
    if (keeping_) {
        // Runs the queue first, so that a name change still waiting there drops the kept name
        // before the lookup. During receiveEvents this is left out, as it would start the same
        // work again from within.
        if (!receiving_) receiveEvents();
        if (const auto found = keptNames_.find({node.bus, node.path}); found != keptNames_.end())
            return found->second;
    }
    auto value = busName(node);
    // Only a name that was really read is kept; after a failure the next call asks again.
    if (keeping_ && value) keptNames_[{node.bus, node.path}] = *value;
    return value;
}

std::optional<std::string> AccessibilityClient::busName(const Node& node) {
    BusCall call;
    char* text = nullptr;
    // Unlike text read from a reply, this string is allocated for the caller, hence the copy and
    // the free.
    if (sd_bus_get_property_string(bus_, node.bus.c_str(), node.path.c_str(), accessibleInterface, "Name",
                                   &call.error, &text) < 0)
        return std::nullopt;
    std::string value = text ? text : "";
    std::free(text);
    return value;
}

std::optional<std::vector<std::uint32_t>> AccessibilityClient::states(const Node& node) {
    if (keeping_) {
        // What it was told comes first: the changes heard since the last read.
        if (!receiving_) receiveEvents();
        // While states are kept, an object found here costs no call, and what it returns is the
        // first reading plus the changes heard since.
        if (const auto found = kept_.find({node.bus, node.path}); found != kept_.end()) return found->second;
    }
    BusCall call;
    const void* words = nullptr;
    std::size_t size = 0;
    if (sd_bus_call_method(bus_, node.bus.c_str(), node.path.c_str(), accessibleInterface, "GetState",
                           &call.error, &call.reply, "") < 0 ||
        sd_bus_message_read_array(call.reply, 'u', &words, &size) < 0)
        return std::nullopt;
    // The array lies inside the reply and its size is in bytes: 8 bytes make two words. They are
    // copied because the reply is released on return.
    const auto* begin = static_cast<const std::uint32_t*>(words);
    std::vector<std::uint32_t> read(begin, begin + size / sizeof(std::uint32_t));
    if (keeping_) kept_[{node.bus, node.path}] = read;
    return read;
}

std::optional<AccessibilityClient::Node> AccessibilityClient::application(pid_t pid) {
    // The registry's root lists the applications; their connections tell whose they are.
    for (const Node& candidate : children({registryName, rootPath})) {
        BusCall call;
        std::uint32_t owner = 0;
        // The bus itself is asked which process owns the candidate's connection. One that has
        // closed meanwhile fails here and is passed over, so it does not end the search.
        if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetConnectionUnixProcessID", &call.error, &call.reply, "s",
                               candidate.bus.c_str()) < 0 ||
            sd_bus_message_read(call.reply, "u", &owner) < 0)
            continue;
        if (static_cast<pid_t>(owner) == pid) return candidate;
    }
    return std::nullopt;
}

// Searches breadth first, so a match nearer the root wins over a deeper one. The root is never
// returned, because only objects below it are tested.
std::optional<AccessibilityClient::Node> AccessibilityClient::findShowing(const Node& root,
                                                                          const std::string& wantedRole,
                                                                          const std::string& wantedName) {
    std::deque<Node> pending{root};
    std::size_t visited = 0;
    bool isRoot = true;
    // The limit counts the objects taken from the queue, matching or not; when it is reached, the
    // search ends as if nothing was found.
    while (!pending.empty() && visited++ < maxNodes) {
        const Node node = std::move(pending.front());
        pending.pop_front();
        // The application object itself has no showing state; everything under it does.
        if (!isRoot) {
            const auto words = states(node);
            // Leaving out an object that is not showing leaves out its whole branch, as its
            // children are never queued.
            if (!words || !hasState(*words, stateShowing)) continue;
            // The states come first because they are already at hand, while the role costs a call.
            // A role or name that cannot be read is an empty optional and equals no wanted text. A
            // disabled object is not returned, but its children are still searched.
            if (hasState(*words, stateEnabled) && roleName(node) == wantedRole && name(node) == wantedName)
                return node;
        }
        isRoot = false;
        for (Node& child : children(node)) pending.push_back(std::move(child));
    }
    return std::nullopt;
}

bool AccessibilityClient::Reading::has(State state) const {
    return hasState(states, static_cast<unsigned>(state));
}

// While states are kept, the states and the name come from memory, the role and the description
// from the application. One failed part makes the whole reading none, so a caller never sees a
// half-filled one.
std::optional<AccessibilityClient::Reading> AccessibilityClient::read(const Node& node) {
    auto words = states(node);
    auto role = roleName(node);
    auto text = name(node);
    if (!words || !role || !text) return std::nullopt;
    BusCall call;
    char* description = nullptr;
    if (sd_bus_get_property_string(bus_, node.bus.c_str(), node.path.c_str(), accessibleInterface,
                                   "Description", &call.error, &description) < 0)
        return std::nullopt;
    // The description is copied into the reading before its buffer is freed.
    Reading reading{std::move(*role), std::move(*text), description ? description : "", std::move(*words)};
    std::free(description);
    return reading;
}

std::vector<AccessibilityClient::Node> AccessibilityClient::treeWith(const Node& root,
                                                                     const std::vector<unsigned>& wanted) {
    std::vector<Node> found;
    // Depth first, in the tree's order: the pending objects, last first.
    std::vector<Node> pending;
    // Children are pushed from last to first, so the first is on top of the stack. With children A
    // and B, and a under A, the stack holds B, A; A is taken and a pushed above B, which gives A,
    // a, B.
    for (auto children = this->children(root); !children.empty(); children.pop_back())
        pending.push_back(std::move(children.back()));
    // Here the limit counts the objects found, not those visited and passed by.
    while (!pending.empty() && found.size() < maxNodes) {
        Node node = std::move(pending.back());
        pending.pop_back();
        const auto words = states(node);
        // An object whose states cannot be read is dropped with its branch, even when no state is
        // wanted.
        if (!words || !std::all_of(wanted.begin(), wanted.end(),
                                   [&](unsigned state) { return hasState(*words, state); }))
            continue;
        for (auto children = this->children(node); !children.empty(); children.pop_back())
            pending.push_back(std::move(children.back()));
        // Moved only now, since the call for its children above still needs its bus name and path.
        found.push_back(std::move(node));
    }
    return found;
}

std::vector<AccessibilityClient::Node> AccessibilityClient::showingTree(const Node& root) {
    return treeWith(root, {stateShowing});
}

std::vector<AccessibilityClient::Node> AccessibilityClient::reviewedTree(const Node& root) {
    return treeWith(root, {stateShowing, stateVisible});
}

std::vector<AccessibilityClient::Node> AccessibilityClient::wholeTree(const Node& root) {
    // With no wanted state the test in treeWith holds for every object whose states can be read.
    return treeWith(root, {});
}

// Each later match replaces the one before: when a list and its current row both have the focus,
// the row remains. The states are read a second time because showingTree returns only the nodes.
std::optional<AccessibilityClient::Node> AccessibilityClient::focused(const Node& root) {
    std::optional<Node> innermost;
    // A part comes after what holds it in the tree's order.
    for (Node& node : showingTree(root)) {
        const auto words = states(node);
        if (words && hasState(*words, static_cast<unsigned>(State::focused))) innermost = std::move(node);
    }
    return innermost;
}

bool AccessibilityClient::doFirstAction(const Node& node) {
    BusCall call;
    // An int and not a bool, because sd-bus stores a D-Bus boolean in an int. A call that was
    // answered with false is a refusal, just like one that failed.
    int accepted = 0;
    return sd_bus_call_method(bus_, node.bus.c_str(), node.path.c_str(), "org.a11y.atspi.Action", "DoAction",
                              &call.error, &call.reply, "i", 0) >= 0 &&
           sd_bus_message_read(call.reply, "b", &accepted) >= 0 && accepted != 0;
}

// The four numbers come from four separate calls, so an object that changes in between can give a
// mix of old and new ones. If one is missing, there is no value at all.
std::optional<AccessibilityClient::Value> AccessibilityClient::value(const Node& node) {
    const auto current = doubleProperty(bus_, node, "CurrentValue");
    const auto minimum = doubleProperty(bus_, node, "MinimumValue");
    const auto maximum = doubleProperty(bus_, node, "MaximumValue");
    const auto step = doubleProperty(bus_, node, "MinimumIncrement");
    if (!current || !minimum || !maximum || !step) return std::nullopt;
    return Value{*current, *minimum, *maximum, *step};
}

std::optional<std::set<AccessibilityClient::State>> AccessibilityClient::statesOf(const Node& node) {
    const auto words = states(node);
    if (!words) return std::nullopt;
    std::set<State> in;
    // Only the states listed here are reported. Others, such as enabled, showing or checkable, are
    // left out even when they are set; a Reading answers for those.
    for (const State state : {State::checked, State::collapsed, State::expandable, State::expanded,
                              State::focused, State::selectable, State::selected}) {
        if (hasState(*words, static_cast<unsigned>(state))) in.insert(state);
    }
    return in;
}

void AccessibilityClient::listenFor(const std::string& type) {
    // The handler is installed once, on the first call, since a second one for the same signals
    // would queue each event twice. It is in place before the registry is asked, so that the first
    // events sent in answer are not missed.
    if (!matching_) {
        const auto keep = [](sd_bus_message* message, void* client, sd_bus_error*) -> int {
            Event event;
            const char* sender = sd_bus_message_get_sender(message);
            const char* path = sd_bus_message_get_path(message);
            const char* member = sd_bus_message_get_member(message);
            const char* detail = nullptr;
            int number = 0;
            int second = 0;
            // A signal without a sender, path or member, or with a body of another shape, is
            // ignored. The second number is read but not kept.
            if (!sender || !path || !member ||
                sd_bus_message_read(message, "sii", &detail, &number, &second) < 0)
                return 0;
            auto& self = *static_cast<AccessibilityClient*>(client);
            // The event is queued in either case; applying it to the kept states does not use it
            // up, so it can still be waited for.
            self.events_.push_back({sender, path, member, detail ? detail : "", number});
            if (self.keeping_) self.keep(self.events_.back());
            return 0;
        };
        // These rules cover whole interfaces, not the one type asked for, so events that another
        // client had applications send are queued too. The handler holds this object's address for
        // as long as the connection lives, which works because the client cannot be copied.
        for (const char* signals : eventSignals)
            if (sd_bus_add_match(bus_, nullptr, signals, keep, this) < 0)
                throw std::runtime_error("cannot receive the objects' events");
        matching_ = true;
    }
    BusCall call;
    // Asked for on each call, as every type has to be registered for itself.
    if (sd_bus_call_method(bus_, registryName, registryPath, registryName, "RegisterEvent", &call.error,
                           &call.reply, "s", type.c_str()) < 0)
        throw std::runtime_error("the registry refused to pass on " + type + ": " +
                                 (call.error.message ? call.error.message : "no answer"));
}

void AccessibilityClient::receiveEvents() {
    // While the flag is set, states and name do not come back in here. Only the call that set it
    // clears it again.
    const bool outer = !std::exchange(receiving_, true);
    // Each round handles what is waiting and runs the handler for a signal; 0 means that nothing
    // is left. It does not wait for more.
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    // A reader reads what an event is about when it hears of it; reading may bring more.
    while (!unmet_.empty()) {
        // The list is swapped for an empty one because the queue run below can add to it; what is
        // added makes the next round. An object that cannot be read is not put back, so the loop
        // ends even if objects have vanished.
        const std::vector<Node> unmet = std::exchange(unmet_, {});
        // The same object may stand in the list twice, after two events in a row; the second time
        // it is already kept. The call to states is made only to fill kept_.
        for (const Node& node : unmet)
            if (!kept_.contains({node.bus, node.path})) states(node);
        // Signals that arrived while those reads waited for their answers are handled now, and may
        // name further new objects.
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
    }
    if (outer) receiving_ = false;
}

void AccessibilityClient::keep(const Event& event) {
    // A new name is read when it is next asked for, as a reader takes it from the event.
    if (event.kind == "PropertyChange" && event.detail == "accessible-name")
        keptNames_.erase({event.bus, event.path});
    // An object not kept yet is only noted here. Its event need not be applied, because the full
    // read in receiveEvents comes later and already contains the change.
    const auto found = kept_.find({event.bus, event.path});
    if (found == kept_.end()) {
        unmet_.push_back({event.bus, event.path});
        return;
    }
    if (event.kind != "StateChanged") return;
    // The position in the table is the state's number: "focused" is found at 12, so bit 12 of word
    // 0 changes. A name that is not in the table changes nothing.
    const auto named = std::find(std::begin(stateNames), std::end(stateNames), event.detail);
    if (named == std::end(stateNames)) return;
    const auto state = static_cast<unsigned>(named - std::begin(stateNames));
    std::vector<std::uint32_t>& words = found->second;
    // An application may have sent fewer words than the state needs: for state 41 a single word
    // grows to two, the new one zero.
    if (words.size() <= state / 32) words.resize(state / 32 + 1);
    if (event.number != 0) {
        words[state / 32] |= 1u << (state % 32);
    } else {
        words[state / 32] &= ~(1u << (state % 32));
    }
}

void AccessibilityClient::keepStates() {
    // Set before listening, so that the first events to arrive are already applied. Objects read
    // earlier were not kept and are read once more when next asked for.
    keeping_ = true;
    listenFor("object:state-changed:");
    listenFor("object:property-change:accessible-name");
}

std::vector<AccessibilityClient::Event> AccessibilityClient::eventsOver(const Node& application,
                                                                        double seconds) {
    // The application answers a call after the signals it sent before it: once the answer is
    // here, so are they, and they are left out.
    roleName(application);
    // Drops the queued events of all applications, not only those of the one watched.
    forgetEvents();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The time left is worked out anew on each round, since the wait also ends early when
    // something arrives. The loop runs only while it is positive, so turning it into an unsigned
    // count cannot wrap.
    for (auto left = deadline - std::chrono::steady_clock::now();
         left > std::chrono::steady_clock::duration::zero();
         left = deadline - std::chrono::steady_clock::now()) {
        sd_bus_wait(bus_, std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
        receiveEvents();
    }
    std::vector<Event> sent;
    for (Event& event : events_)
        if (event.bus == application.bus) sent.push_back(std::move(event));
    // What other applications sent in this time is dropped as well, along with the emptied entries
    // whose contents were moved out.
    events_.clear();
    return sent;
}

std::optional<AccessibilityClient::Event> AccessibilityClient::takeFirst(
    double seconds, const std::function<bool(const Event&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The queue is searched before the time is checked, so even with 0 seconds an event that
        // has already arrived is found.
        receiveEvents();
        if (const auto found = std::find_if(events_.begin(), events_.end(), wanted); found != events_.end()) {
            // Taken out before the erase, which makes the iterator invalid. Events that did not
            // match stay queued in their order for later calls.
            Event taken = std::move(*found);
            events_.erase(found);
            return taken;
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
        sd_bus_wait(bus_, std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
    }
}

std::optional<std::string> AccessibilityClient::nextAnnouncement(const Node& application, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        receiveEvents();
        // By position: reading an object may bring more events, which come in at the end.
        for (std::size_t index = 0; index < events_.size();) {
            // A copy, because the entry is erased before its bus name and path are used.
            const Event event = events_[index];
            if (event.bus != application.bus || event.kind != "StateChanged" || event.detail != "showing" ||
                event.number != 1) {
                ++index;
                continue;
            }
            // The index stays where it is, since the next event moves into the gap: after erasing
            // 2, the former 3 is at 2. The showing of an object that is no notification is used up
            // as well.
            events_.erase(events_.begin() + std::ptrdiff_t(index));
            const Node node{event.bus, event.path};
            // Goes past the kept names to the application. If the notification is gone by then,
            // the result is none, even with time left.
            if (roleName(node) == "notification") return busName(node);
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
        sd_bus_wait(bus_, std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
    }
}

std::optional<AccessibilityClient::Event> AccessibilityClient::takeEvent(const Node& node,
                                                                         const std::string& kind,
                                                                         const std::string& detail,
                                                                         double seconds) {
    // The number is not compared, so entering and leaving a state both match; the caller has to
    // look at it. The path alone would not do, as two applications can use the same one.
    return takeFirst(seconds, [&](const Event& event) {
        return event.bus == node.bus && event.path == node.path && event.kind == kind &&
               event.detail == detail;
    });
}

std::optional<AccessibilityClient::Event> AccessibilityClient::nextEvent(double seconds) {
    return takeFirst(seconds, [](const Event&) { return true; });
}

std::optional<AccessibilityClient::Node> AccessibilityClient::lastFocused(const Node& application) {
    // The application answers a call after the signals it sent before it: once the answer is
    // here, so are they.
    if (!roleName(application)) return std::nullopt;
    // The call above left earlier signals waiting in the bus's queue; this moves them into
    // events_, where the search looks.
    receiveEvents();
    // From the newest backwards, so the first match is the latest focus. When there is none, the
    // queue is left as it was.
    for (auto at = events_.rbegin(); at != events_.rend(); ++at) {
        if (at->bus == application.bus && at->kind == "StateChanged" && at->detail == "focused" &&
            at->number == 1) {
            Node focused{at->bus, at->path};
            // The base of a reverse iterator points one past its element, so the match goes too:
            // found at 3 of five events, it takes 0 to 3 with it and leaves 4. Events of other
            // applications in that range are dropped with them.
            events_.erase(events_.begin(), at.base());
            return focused;
        }
    }
    return std::nullopt;
}

void AccessibilityClient::forgetEvents() {
    // Takes in what is still waiting at the connection first, or it would turn up after the
    // clearing. Kept states still receive these changes; only the events are dropped.
    receiveEvents();
    events_.clear();
}

}  // namespace halvex::test
