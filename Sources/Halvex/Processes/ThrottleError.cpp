/*
 * Turns the reason a limit was refused into one English sentence while the exception is being
 * constructed. The accessors and what() then only hand out stored values.
 */
#include "Halvex/Processes/ThrottleError.h"

#include <cerrno>

#include "Halvex/Processes/SystemErrorText.h"

namespace halvex {
namespace {

std::string describe(int errorNumber, const std::string& name, bool isProtected, bool notAnApp,
                     bool bandUnavailable) {
    // The flags outrank the error number: a protected process with EPERM gets the desktop text,
    // not the one about another user.
    if (notAnApp)
        return name + " isn't an app with windows, so it could never come to the front to be resumed.";
    if (isProtected) return name + " keeps the desktop running, so it can't be limited.";
    if (bandUnavailable) {
        return name +
               " can't be moved to the efficiency cores: this session may not give a process its "
               "priority back afterwards.";
    }
    if (errorNumber == ESRCH) return name + " is no longer running.";
    if (errorNumber == EPERM) return name + " belongs to another user or to macOS, so it can't be limited.";
    return "Could not limit " + name + ": " + systemErrorText(errorNumber);
}

}  // namespace

// Members are initialised in declaration order, and text_ is declared last, so describe reads the
// finished name_; the parameter name has been moved from by then.
ThrottleError::ThrottleError(int errorNumber, std::string name, bool isProtected, bool notAnApp,
                             bool bandUnavailable)
    : errorNumber_(errorNumber),
      name_(std::move(name)),
      protected_(isProtected),
      notAnApp_(notAnApp),
      bandUnavailable_(bandUnavailable),
      text_(describe(errorNumber_, name_, protected_, notAnApp_, bandUnavailable_)) {}

}  // namespace halvex
