#pragma once

#include <stdexcept>
#include <string>

namespace halvex {

/// Why the administrator script did not run to success; `what()` is the text the user sees.
class HelperInstallError : public std::runtime_error {
public:
    enum class Kind { missingResource, failed, cancelled };

    /// The application lacks the resource `fileName`.
    static HelperInstallError missingResource(const std::string& fileName) {
        return HelperInstallError(
            Kind::missingResource,
            "The app is missing " + fileName + ". Download Halvex again and drag it to Applications.", {});
    }
    /// The script or its runner failed: a short summary and the whole error output.
    static HelperInstallError failed(const std::string& summary, const std::string& detail) {
        return HelperInstallError(Kind::failed, summary, detail);
    }
    /// The user cancelled the password dialog.
    static HelperInstallError cancelled() {
        return HelperInstallError(Kind::cancelled, "Installation was cancelled.", {});
    }

    Kind kind() const { return kind_; }
    /// The whole error output of `failed`; empty otherwise.
    const std::string& detail() const { return detail_; }

private:
    HelperInstallError(Kind kind, const std::string& description, std::string detail)
        : std::runtime_error(description), kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    std::string detail_;
};

}  // namespace halvex
