#pragma once

#include <string>
#include <string_view>

namespace halvex {

/// Builds the platform's argument record from a Linux command line.
///
/// The record is a host-order 32-bit argument count, the executable path and
/// its NUL, then each argument followed by a NUL. The command line is the
/// NUL-separated argument vector; a last argument without its NUL (a process
/// that rewrote its title) still counts. The environment is never included.
std::string buildArgumentRecord(std::string_view executablePath, std::string_view commandLine);

}  // namespace halvex
