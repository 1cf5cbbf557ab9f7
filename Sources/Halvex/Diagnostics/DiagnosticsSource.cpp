/*
 * Answers the report's questions by forwarding to the hardware controller, its helper client and
 * the installer.
 */
#include "Halvex/Diagnostics/DiagnosticsSource.h"

#include "Halvex/HelperSetup/HelperInstaller.h"
#include "HalvexCore/Hardware/HardwareController.h"

namespace halvex {

std::vector<SMCKeyReport> ControllerDiagnosticsSource::keyReport() {
    return controller_->keyReport();
}

std::optional<HelperStatus> ControllerDiagnosticsSource::helperStatus(double timeout) {
    try {
        return controller_->helper().status(timeout);
    } catch (const std::exception&) {
        // A failed read costs the report its helper line, not the whole refresh.
        return std::nullopt;
    }
}

std::string ControllerDiagnosticsSource::installationReport() {
    return HelperInstaller::diagnosticsReport();
}

}  // namespace halvex
