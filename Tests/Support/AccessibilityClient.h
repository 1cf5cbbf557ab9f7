#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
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

    /// What a screen reader reads of one object.
    struct Reading {
        /// The role as AT-SPI names it ("push button", "heading").
        std::string role;
        std::string name;
        std::string description;
        /// AT-SPI's two words of state bits.
        std::vector<std::uint32_t> states;
        /// Whether it has AT-SPI's state number `state` (see the constants below).
        bool has(unsigned state) const;
    };
    /// AT-SPI's numbers of the states the screen tests read.
    static constexpr unsigned focusableState = 11, focusedState = 12, showingState = 25, visibleState = 30;

    /// Reads `node`'s role, name, description and states; none when it has gone.
    std::optional<Reading> read(const Node& node);
    /// Everything under `root` that shows, in the tree's order, each before its parts;
    /// branches that are not showing are passed by (the root itself is left out).
    std::vector<Node> showingTree(const Node& root);
    /// The showing object under `root` that has the keyboard focus: the innermost, where
    /// an object and a part of it both have it (a list and its current row); none when
    /// nothing has.
    std::optional<Node> focused(const Node& root);

private:
    std::vector<Node> children(const Node& node);
    std::optional<std::string> roleName(const Node& node);
    std::optional<std::string> name(const Node& node);
    /// The object's states as AT-SPI's two words of bits; none when it has gone.
    std::optional<std::vector<std::uint32_t>> states(const Node& node);

    sd_bus* bus_ = nullptr;
};

}  // namespace halvex::test
