#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

struct sd_bus;
struct sd_bus_slot;

namespace halvex::test {

/// A screen reader's ear for keys: registered on the accessibility registry as a listener
/// for every key without modifiers, pressed or released, in the applications, as a reader
/// registers one. The registry then asks it about each key before the application may
/// handle it; it answers from a thread of its own, after `answerAfter` (a reader busy
/// speaking answers late), that it did not consume the key.
class KeyListener {
public:
    /// Registers on the registry of the accessibility bus that the session bus at
    /// `sessionAddress` hands out. Throws std::runtime_error when the registry refuses.
    explicit KeyListener(const std::string& sessionAddress,
                         std::chrono::milliseconds answerAfter = std::chrono::milliseconds(0));
    ~KeyListener();
    KeyListener(const KeyListener&) = delete;
    KeyListener& operator=(const KeyListener&) = delete;

    /// The key presses the registry has told of so far.
    int pressesHeard() const { return presses_; }

private:
    /// Answers the registry's calls until the object ends.
    void answer();
    /// Leaves the bus.
    void close();
    /// Whether the registry lists this listener.
    bool registered();
    /// Answers one call of the registry's: a key event.
    friend struct KeyEventCall;

    sd_bus* bus_ = nullptr;
    sd_bus_slot* object_ = nullptr;
    std::chrono::milliseconds answerAfter_;
    std::atomic<int> presses_{0};
    std::atomic<bool> stopping_{false};
    std::thread answering_;
};

}  // namespace halvex::test
