#include "Halvex/Processes/SystemErrorText.h"

#include <cstring>

namespace halvex {

std::string systemErrorText(int errorNumber) {
    // Unlike strerror, this never follows LC_MESSAGES into another language.
    const char* text = ::strerrordesc_np(errorNumber);
    return text != nullptr ? std::string(text) : "Unknown error " + std::to_string(errorNumber);
}

}  // namespace halvex
