#pragma once

#include <optional>
#include <string>

#include "Support/SpawnedProcess.h"

namespace halvex::test {

/// A private X server (Xvfb) for one test, when one can be started; it ends with the object.
class PrivateDisplay {
public:
    PrivateDisplay();
    /// The display's name (":N"); empty when no server could be started.
    const std::string& name() const { return name_; }

private:
    std::optional<SpawnedProcess> server_;
    std::string name_;
};

}  // namespace halvex::test
