#pragma once

// The application's windows as the X server sees them, from a connection of the
// benchmark's own: whether the tray embedded the icon's window, and how many frames
// each watched window received. A frame is what the server reports as drawn into a
// window (its damage reports), counted once for the reports that came in one burst;
// so a screen that paints nothing, or whose pixels never reach the server, counts none.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace halvex::bench {

class DisplayWatch {
public:
    explicit DisplayWatch(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) return;
        // The extension answers a client only after it has told its version.
        std::free(xcb_damage_query_version_reply(
            connection_,
            xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        ready_ = true;
    }
    ~DisplayWatch() {
        unwatch();
        xcb_disconnect(connection_);
    }
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    /// Whether the connection is up and the server reports damage.
    bool ready() const { return ready_; }

    /// Whether the tray took `window` in: the window is viewable and its parent is not the
    /// root window any more (the tray made it a child of its own).
    bool embedded(std::uint32_t window) {
        if (!ready_) return false;
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        auto* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool result = tree && attributes && tree->parent != tree->root && tree->parent != XCB_NONE &&
                            attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(tree);
        std::free(attributes);
        return result;
    }

    /// Counts the frames of `windows` from now on, forgetting what was watched before.
    void watch(const std::vector<std::uint32_t>& windows) {
        unwatch();
        if (!ready_) return;
        for (const std::uint32_t window : windows) {
            const xcb_damage_damage_t damage = xcb_generate_id(connection_);
            xcb_damage_create(connection_, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
            watched_[window] = {damage, 0, 0};
        }
        sync();
    }

    /// The frames each watched window received since watch(), by window.
    std::map<std::uint32_t, int> frames() {
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == damageEvent_) {
                const auto* report = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                const auto found = watched_.find(report->drawable);
                // Reports less than a few milliseconds apart are one frame, sent in several
                // pieces (one for each rectangle the application updated).
                if (found != watched_.end() &&
                    (found->second.frames == 0 || report->timestamp - found->second.last > burstMs)) {
                    ++found->second.frames;
                }
                if (found != watched_.end()) found->second.last = report->timestamp;
            }
            std::free(event);
        }
        std::map<std::uint32_t, int> counts;
        for (const auto& [window, watched] : watched_) counts[window] = watched.frames;
        return counts;
    }

private:
    static constexpr std::uint32_t burstMs = 10;

    struct Watched {
        xcb_damage_damage_t damage;
        int frames;
        xcb_timestamp_t last;
    };

    /// A round trip: every request sent before has been handled, and what it reported is here.
    void sync() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    void unwatch() {
        // A window that went took its damage record with it; the error for it is ignored.
        for (const auto& [window, watched] : watched_) xcb_damage_destroy(connection_, watched.damage);
        watched_.clear();
        if (ready_) sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
    }

    xcb_connection_t* connection_;
    bool ready_ = false;
    std::uint8_t damageEvent_ = 0;
    std::map<std::uint32_t, Watched> watched_;
};

}  // namespace halvex::bench
