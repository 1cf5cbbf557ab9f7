#pragma once

#include <string>

namespace halvex {

/// The general clipboard, as far as the application writes it.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual void clearContents() = 0;
    /// Puts `text` on the clipboard as plain text.
    virtual void setString(const std::string& text) = 0;
};

}  // namespace halvex
