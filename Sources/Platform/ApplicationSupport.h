#pragma once

#include <string>

namespace halvex {

/// The application's own folder for the data it keeps: "$XDG_DATA_HOME/halvex",
/// else "$HOME/.local/share/halvex" (a relative $XDG_DATA_HOME is ignored, as
/// the base-directory rules say). The folder is not created here.
class ApplicationSupport {
public:
    ApplicationSupport() = delete;

    /// The folder; "./halvex" in the unlikely case that there is no home folder.
    static std::string folder();
    /// `name` inside the folder.
    static std::string file(const std::string& name);
};

}  // namespace halvex
