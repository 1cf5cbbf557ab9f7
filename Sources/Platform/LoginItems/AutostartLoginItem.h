#pragma once

#include <string>

#include "Platform/LoginItems/LoginItemService.h"

namespace halvex {

/// Launch at login as a desktop autostart entry: "<folder>/com.halvex.app.desktop",
/// where the folder is "$XDG_CONFIG_HOME/autostart" (else "$HOME/.config/autostart").
class AutostartLoginItem final : public LoginItemService {
public:
    static constexpr char entryName[] = "com.halvex.app.desktop";

    /// `executable` is the program the entry starts; `folder` empty means the default.
    explicit AutostartLoginItem(std::string executable, std::string folder = {});

    /// The default autostart folder.
    static std::string defaultFolder();
    /// The entry's path.
    std::string path() const;
    /// The entry's text for `executable`, quoted as desktop entries require.
    static std::string entryText(const std::string& executable);

    /// `enabled` when the entry exists and is not hidden, else `notRegistered`.
    LoginItemStatus status() const override;
    /// Writes the entry (creating the folder); throws LoginItemError naming the reason.
    void registerItem() override;
    /// Removes the entry; a missing one is fine. Throws LoginItemError.
    void unregisterItem() override;

private:
    std::string executable_;
    std::string folder_;
};

}  // namespace halvex
