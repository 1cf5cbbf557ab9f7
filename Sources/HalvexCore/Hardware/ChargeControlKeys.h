#pragma once

#include <array>
#include <string_view>

namespace halvex {

/// The SMC keys through which charging is controlled and reported. Every write goes
/// through the daemon; the controller only reads them itself.
namespace ChargeControlKeys {

/// Charge limit register: one byte, the limit in percent (100 clears).
inline constexpr std::string_view bclm = "BCLM";
/// Legacy inhibit pair: one byte each, 2 inhibits and 0 allows; CH0B is written first.
inline constexpr std::string_view ch0b = "CH0B";
inline constexpr std::string_view ch0c = "CH0C";
/// Inhibit word: four bytes, 1 inhibits and 0 allows.
inline constexpr std::string_view chte = "CHTE";
/// Firmware charge band: switch (2 on, 0 off), upper and lower bound, four bytes each.
inline constexpr std::string_view bandSwitch = "bfF0";
inline constexpr std::string_view bandUpper = "bfD0";
inline constexpr std::string_view bandLower = "bfE0";
/// Adapter cut keys, one byte each.
inline constexpr std::string_view chie = "CHIE";
inline constexpr std::string_view ch0j = "CH0J";
inline constexpr std::string_view ch0i = "CH0I";
/// MagSafe LED keys, one byte each.
inline constexpr std::string_view aclc = "ACLC";
inline constexpr std::string_view chwa = "CHWA";

/// The band switch values.
inline constexpr unsigned bandOn = 2;
inline constexpr unsigned bandOff = 0;
/// The legacy inhibit byte.
inline constexpr unsigned legacyInhibit = 2;
/// CHIE's value while the adapter is cut.
inline constexpr unsigned chieCut = 8;

/// An adapter cut key and the value that cuts the adapter through it.
struct AdapterCutKey {
    std::string_view key;
    unsigned cutValue;
};

/// The adapter cut keys in the order they are tried.
inline constexpr std::array<AdapterCutKey, 3> adapterCutKeys = {{
    {chie, chieCut},
    {ch0j, 1},
    {ch0i, 1},
}};

/// The rows of the diagnostic key report, in their fixed order.
inline constexpr std::array<std::string_view, 15> reportKeys = {
    "BCLM", "CH0B", "CH0C", "CHTE", "CH0I", "CH0J", "CHIE", "CHWA",
    "ACLC", "bfF0", "bfD0", "bfE0", "TB0T", "TB1T", "TB2T",
};

}  // namespace ChargeControlKeys

}  // namespace halvex
