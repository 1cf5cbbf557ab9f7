#pragma once

#include <string>

namespace halvex {

/// The system's English text for an error number, whatever the process locale.
std::string systemErrorText(int errorNumber);

}  // namespace halvex
