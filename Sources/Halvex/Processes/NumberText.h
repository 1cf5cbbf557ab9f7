#pragma once

#include <string>

namespace halvex {

/// Formats like printf's "%.<digits>f" in the POSIX locale (a point as the
/// decimal separator), whatever the process locale is.
std::string fixedText(double value, int digits);

}  // namespace halvex
