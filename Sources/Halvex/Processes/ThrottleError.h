#pragma once

#include <exception>
#include <string>

namespace halvex {

/// Why a manual process limit was refused; `what()` is the user's text.
class ThrottleError : public std::exception {
public:
    ThrottleError(int errorNumber, std::string name, bool isProtected = false, bool notAnApp = false,
                  bool bandUnavailable = false);

    int errorNumber() const { return errorNumber_; }
    const std::string& name() const { return name_; }
    /// The process may never be limited.
    bool isProtected() const { return protected_; }
    /// The limit is a pause and the process is not an app with windows.
    bool notAnApp() const { return notAnApp_; }
    /// The limit is an efficiency limit, and processes could not be taken out of the
    /// background band again here.
    bool bandUnavailable() const { return bandUnavailable_; }

    /// The user's text.
    const std::string& text() const { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    int errorNumber_;
    std::string name_;
    bool protected_;
    bool notAnApp_;
    bool bandUnavailable_;
    std::string text_;
};

}  // namespace halvex
