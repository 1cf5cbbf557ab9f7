#pragma once

#include "Platform/Desktop/AlertPresenter.h"

namespace halvex {

/// Modal alerts as message boxes; the first button is the default.
class QtAlertPresenter final : public AlertPresenter {
public:
    void activateApplication() override;
    std::size_t runModal(const Alert& alert) override;
};

}  // namespace halvex
