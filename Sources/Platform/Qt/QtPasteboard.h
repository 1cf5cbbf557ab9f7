#pragma once

#include "Platform/Desktop/Pasteboard.h"

namespace halvex {

/// The desktop clipboard through Qt; used on the thread of Qt's event loop.
class QtPasteboard final : public Pasteboard {
public:
    void clearContents() override;
    void setString(const std::string& text) override;
};

}  // namespace halvex
