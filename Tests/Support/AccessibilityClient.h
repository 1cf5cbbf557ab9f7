#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct sd_bus;

namespace halvex::test {

/// A small assistive-technology client: it reads the accessibility tree that
/// applications publish on the accessibility bus (AT-SPI) and works their controls
/// as a screen reader would, through the same calls.
class AccessibilityClient {
public:
    /// One object of an application's tree: the application's bus name and the object's path.
    struct Node {
        std::string bus;
        std::string path;
    };

    /// Connects to the accessibility bus that the session bus at `sessionAddress` hands
    /// out. Throws std::runtime_error when there is none.
    explicit AccessibilityClient(const std::string& sessionAddress);
    /// The address of the accessibility bus that the session bus at `sessionAddress` hands
    /// out. Throws std::runtime_error when there is none.
    static std::string busAddress(const std::string& sessionAddress);
    ~AccessibilityClient();
    AccessibilityClient(const AccessibilityClient&) = delete;
    AccessibilityClient& operator=(const AccessibilityClient&) = delete;

    /// The tree's root of the application that process `pid` registered; none while it has not.
    std::optional<Node> application(pid_t pid);
    /// The first object under `root` with role `roleName` ("push button") and `name` that
    /// is showing and enabled; branches that are not showing are passed by.
    std::optional<Node> findShowing(const Node& root, const std::string& roleName, const std::string& name);
    /// Performs the object's first action (a button's press); false when it was refused.
    bool doFirstAction(const Node& node);

    /// The AT-SPI states the tests ask about, by their numbers.
    enum class State : unsigned {
        active = 1,
        checked = 4,
        collapsed = 5,
        enabled = 8,
        expandable = 9,
        expanded = 10,
        focused = 12,
        selectable = 22,
        selected = 23,
        showing = 25,
        visible = 30,
        checkable = 41,
    };

    /// What a screen reader reads of one object.
    struct Reading {
        /// The role as AT-SPI names it ("push button", "heading").
        std::string role;
        std::string name;
        std::string description;
        /// AT-SPI's two words of state bits.
        std::vector<std::uint32_t> states;
        /// Whether it is in `state`.
        bool has(State state) const;
    };

    /// Reads `node`'s role, name, description and states; none when it has gone.
    std::optional<Reading> read(const Node& node);
    /// Everything under `root` that shows, in the tree's order, each before its parts;
    /// branches that are not showing are passed by (the root itself is left out).
    std::vector<Node> showingTree(const Node& root);
    /// What a screen reader's review of the screen reads under `root`: as showingTree, of
    /// the objects that are both showing and visible.
    std::vector<Node> reviewedTree(const Node& root);
    /// Everything under `root`, shown or not, each object read once (the root left out).
    std::vector<Node> wholeTree(const Node& root);
    /// The showing object under `root` that has the keyboard focus: the innermost, where
    /// an object and a part of it both have it (a list and its current row); none when
    /// nothing has.
    std::optional<Node> focused(const Node& root);

    /// The number an adjustable object holds, as AT-SPI's Value carries it.
    struct Value {
        double current = 0;
        double minimum = 0;
        double maximum = 0;
        /// The smallest step.
        double step = 0;
    };
    /// The object's number; none when it carries none (or has gone).
    std::optional<Value> value(const Node& node);
    /// The object that holds `node`; none when it has gone.
    std::optional<Node> parent(const Node& node);
    /// The object's name and role name, as a screen reader speaks them; none when it has gone.
    std::optional<std::string> nameOf(const Node& node) { return name(node); }
    std::optional<std::string> roleOf(const Node& node) { return roleName(node); }

    /// Which of those states the object is in; none when it has gone.
    std::optional<std::set<State>> statesOf(const Node& node);

    /// An event an object sent, as a screen reader hears it.
    struct Event {
        std::string bus;
        std::string path;
        /// The signal: "StateChanged", "PropertyChange", …; a window's "Activate" or "Deactivate".
        std::string kind;
        /// What changed: "checked", "accessible-value", "accessible-name", …
        std::string detail;
        /// For a state, 1 when it was entered and 0 when it was left.
        int number = 0;
    };
    /// Asks the registry to have applications send the events of `type` (AT-SPI's names:
    /// "object:state-changed:checked", "object:property-change:accessible-value",
    /// "window:activate") and
    /// keeps those that arrive from now on. An application that registers later learns of
    /// it as it starts; one that runs already, a moment later, from the registry.
    void listenFor(const std::string& type);
    /// The first event of `kind` and `detail` from `node` kept and not yet taken, waiting up
    /// to `seconds` for it; it is taken. None when it did not come.
    std::optional<Event> takeEvent(const Node& node, const std::string& kind, const std::string& detail,
                                   double seconds);
    /// The object of `application` that last announced it took the focus (the events of
    /// "object:state-changed:focused", listened for), among all it sent before this call;
    /// the events kept up to it are dropped. None when none took it. A screen reader
    /// follows the focus so, into windows (popups among them) that no walk from the
    /// application's root reaches.
    std::optional<Node> lastFocused(const Node& application);
    /// The text of the next notification of `application` that starts to show, among the
    /// events listened for ("object:state-changed:showing"), waiting up to `seconds` for it:
    /// its name, read afresh as a screen reader reads it when it hears of it. The showings
    /// up to it are taken. None when no notification showed.
    std::optional<std::string> nextAnnouncement(const Node& application, double seconds);
    /// The first event kept and not yet taken, of whichever object, waiting up to `seconds`
    /// for one; it is taken. A reader hears them one after the other, in the order they came.
    std::optional<Event> nextEvent(double seconds);
    /// Drops the events kept so far.
    void forgetEvents();
    /// The events of the kinds listened for that `application` sends in the next `seconds`.
    std::vector<Event> eventsOver(const Node& application, double seconds);

    /// From now on, keeps the states and the name of each object as first read, and changes
    /// them only by the changes it hears, as a screen reader keeps what it was told; an
    /// object it hears of first by an event is read then. Every read of states (showing,
    /// visible, focused, …) or of a name answers from what is kept. Listens for the state
    /// and name changes.
    void keepStates();

private:
    std::vector<Node> children(const Node& node);
    std::optional<std::string> roleName(const Node& node);
    std::optional<std::string> name(const Node& node);
    /// The name as the application gives it now, whatever is kept.
    std::optional<std::string> busName(const Node& node);
    /// The object's states as AT-SPI's two words of bits; none when it has gone.
    std::optional<std::vector<std::uint32_t>> states(const Node& node);

    /// The first event kept and not yet taken that is `wanted`, waiting up to `seconds` for
    /// one; it is taken. None when none came.
    std::optional<Event> takeFirst(double seconds, const std::function<bool(const Event&)>& wanted);
    /// Keeps the events that have arrived (runs the bus's queue).
    void receiveEvents();
    /// Everything under `root` whose states hold all of `wanted`, in the tree's order;
    /// branches that do not are passed by.
    std::vector<Node> treeWith(const Node& root, const std::vector<unsigned>& wanted);
    /// Applies `event` to the states kept of its object.
    void keep(const Event& event);

    sd_bus* bus_ = nullptr;
    bool matching_ = false;
    std::deque<Event> events_;
    /// The states kept of each object (by bus and path), while keepStates is on.
    bool keeping_ = false;
    std::map<std::pair<std::string, std::string>, std::vector<std::uint32_t>> kept_;
    std::map<std::pair<std::string, std::string>, std::string> keptNames_;
    /// Whether the events are being received (reads made meanwhile take them as they are).
    bool receiving_ = false;
    /// Objects first heard of by an event, to be read.
    std::vector<Node> unmet_;
};

}  // namespace halvex::test
