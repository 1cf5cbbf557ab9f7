#pragma once

#include "Halvex/App/MoveOffer.h"

namespace halvex {

/// The move offer's alerts as message boxes.
class QtMoveOfferPrompt final : public MoveOfferPrompt {
public:
    void activate() override;
    Answer ask(const std::string& message, const std::string& informativeText, bool showSuppression) override;
    void showFailure(const std::string& message, const std::string& informativeText) override;
};

}  // namespace halvex
