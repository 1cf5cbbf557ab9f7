#pragma once

#include <optional>
#include <string>

namespace halvex {

/// The user's home folder: $HOME when it is absolute, else the account's entry;
/// nothing when neither gives an absolute path.
std::optional<std::string> homeFolder();

}  // namespace halvex
