#pragma once

#include <optional>
#include <string>

namespace halvex {

/// What the folder check found of the bundle's administrator scripts: whether they are
/// offered (install, repair, update, reinstall, removal), and the manual install command
/// that may be copied.
struct InstallOffer {
    /// What is said in place of the scripts while another user could change a folder or
    /// script on their way (see HelperInstaller::refusalText); absent while they are offered.
    std::optional<std::string> refusal;
    /// "sudo /bin/sh '<install script>'" for the user to run by hand (see
    /// HelperInstaller::manualInstallCommand); absent without the script or while refused.
    std::optional<std::string> manualCommand;

    bool offered() const { return !refusal; }
    bool operator==(const InstallOffer&) const = default;
};

}  // namespace halvex
