#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HalvexCore/Hardware/SMCKeyReport.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"

namespace halvex {

class HardwareController;

/// What the diagnostics report reads of the machine beyond the model's own hardware
/// (which gives the battery, the native limit and the installed files). Every call
/// blocks; the model makes them on its work queue.
class DiagnosticsSource {
public:
    virtual ~DiagnosticsSource() = default;
    /// The rows of the SMC key check.
    virtual std::vector<SMCKeyReport> keyReport() = 0;
    /// The daemon's status read now; none when the read failed.
    virtual std::optional<HelperStatus> helperStatus(double timeout) = 0;
    /// The installation block of the report.
    virtual std::string installationReport() = 0;
};

/// The source on the real hardware controller and its daemon client.
class ControllerDiagnosticsSource final : public DiagnosticsSource {
public:
    explicit ControllerDiagnosticsSource(std::shared_ptr<HardwareController> controller)
        : controller_(std::move(controller)) {}
    std::vector<SMCKeyReport> keyReport() override;
    std::optional<HelperStatus> helperStatus(double timeout) override;
    std::string installationReport() override;

private:
    std::shared_ptr<HardwareController> controller_;
};

}  // namespace halvex
