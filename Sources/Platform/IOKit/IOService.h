#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "Platform/IOKit/IOReturn.h"

// The I/O Kit service calls that the SMC layer makes, served by the simulated laptop.
namespace halvex::iokit {

/// A registry object (a matched service); 0 is none.
using ServiceHandle = std::uint32_t;
/// An opened user-client connection; 0 is none.
using ConnectionHandle = std::uint32_t;

/// The class name of the SMC's service.
inline constexpr std::string_view appleSMCClass = "AppleSMC";

/// The first service of the class `className`, or 0 when there is none (no laptop running).
ServiceHandle matchingService(std::string_view className);

/// Drops a matched service; 0 is accepted.
void releaseObject(ServiceHandle service);

/// Copies every property of a matched service into `properties`: a dictionary whose
/// values are numbers, booleans, strings, arrays and dictionaries, as the registry types them.
IOReturn registryEntryCreateProperties(ServiceHandle service, nlohmann::json& properties);

/// Opens the service's user client of the given type for this process.
IOReturn openService(ServiceHandle service, std::uint32_t type, ConnectionHandle* connection);

/// Closes a user-client connection.
IOReturn closeService(ConnectionHandle connection);

/// Calls a struct method of an opened user client: `input` in, `output` out, with
/// `*outputSize` the capacity on entry and the bytes returned on exit.
IOReturn callStructMethod(ConnectionHandle connection, std::uint32_t selector, const void* input,
                          std::size_t inputSize, void* output, std::size_t* outputSize);

}  // namespace halvex::iokit
