#pragma once

#include "HalvexHelper/PmsetTool.h"

namespace halvex {

/// The system's pmset, run by its fixed path under the root prefix.
class SystemPmset final : public PmsetTool {
public:
    PmsetOutput run(const std::vector<std::string>& arguments) override;
};

}  // namespace halvex
