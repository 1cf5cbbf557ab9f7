#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Halvex/Diagnostics/DiagnosticsSource.h"
#include "Support/App/ModelFakes.h"

namespace halvex::test {

/// A machine as the diagnostics report reads it, scripted.
class ScriptedDiagnosticsSource final : public DiagnosticsSource {
public:
    std::vector<SMCKeyReport> reports;
    std::optional<HelperStatus> status;
    std::string installation = "App path: /somewhere/Halvex.app";
    int gathers = 0;
    /// The installation report waits here while it is closed (a tool that never ends).
    HoldGate installationGate;

    std::vector<SMCKeyReport> keyReport() override {
        ++gathers;
        return reports;
    }
    std::optional<HelperStatus> helperStatus(double) override { return status; }
    std::string installationReport() override {
        installationGate.pass();
        return installation;
    }
};

}  // namespace halvex::test
