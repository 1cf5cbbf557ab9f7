#pragma once

#include "Platform/LoginItems/BackgroundApproval.h"

namespace halvex {

/// The system's Background approval and Login Items settings page, as the simulated
/// laptop keeps them. With no laptop running, every job reads `notFound` and opening the
/// page does nothing.
class SystemBackgroundApproval final : public BackgroundApproval {
public:
    LoginItemStatus statusForLegacyPlist(const std::string& plistPath) const override;
    void openLoginItemsSettings() override;
};

}  // namespace halvex
