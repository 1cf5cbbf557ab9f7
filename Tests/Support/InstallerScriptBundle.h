#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Bundle/MainBundle.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// The application's bundle for as long as it lives, with or without the script that
/// installs the helper from Terminal, in a temporary folder of this user's with `folderMode`.
class InstallerScriptBundle {
public:
    explicit InstallerScriptBundle(bool withScript, mode_t folderMode = 0700) {
        ::chmod(folder.path().c_str(), folderMode);
        std::filesystem::create_directories(folder.path() + "/Halvex.app/Contents/Resources");
        if (withScript) std::ofstream(script()) << "#!/bin/sh\n";
        MainBundle::overrideForProcess(folder.path() + "/Halvex.app");
    }
    ~InstallerScriptBundle() { MainBundle::overrideForProcess({}); }
    InstallerScriptBundle(const InstallerScriptBundle&) = delete;
    InstallerScriptBundle& operator=(const InstallerScriptBundle&) = delete;

    std::string script() const { return folder.path() + "/Halvex.app/Contents/Resources/install-helper.sh"; }

    TempDirectory folder;
};

}  // namespace halvex::test
