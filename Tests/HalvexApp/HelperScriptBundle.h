#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Halvex/HelperSetup/HelperInstaller.h"
#include "Platform/Bundle/MainBundle.h"
#include "Support/TempDirectory.h"

namespace halvex::test {

/// A bundle with both administrator scripts, made the process's main bundle, and a
/// scripted program runner in place of the real one; both go back when it goes.
class HelperScriptBundle {
public:
    /// One run of a program as the installer asked for it.
    struct Run {
        std::string path;
        std::vector<std::string> arguments;
        Subprocess::Options::Streams captured;
    };

    explicit HelperScriptBundle(const std::string& folderName = "Apps") {
        holder = folder.path() + "/" + folderName;
        bundle = holder + "/Halvex.app";
        std::filesystem::create_directories(bundle + "/Contents/Resources");
        for (const char* name : {"install-helper.sh", "uninstall-helper.sh"}) {
            std::ofstream(bundle + "/Contents/Resources/" + name) << "#!/bin/sh\n";
        }
        MainBundle::overrideForProcess(bundle);
        HelperInstaller::setToolRunner([this](const std::string& path, const std::vector<std::string>& args,
                                              const Subprocess::Options& options) {
            std::lock_guard lock(mutex_);
            runs_.push_back({path, args, options.captured});
            SubprocessResult result = next;
            result.launched = !launchFails;
            result.launchError = launchFails ? ENOENT : 0;
            return result;
        });
    }
    ~HelperScriptBundle() {
        HelperInstaller::setToolRunner({});
        MainBundle::overrideForProcess({});
    }
    HelperScriptBundle(const HelperScriptBundle&) = delete;
    HelperScriptBundle& operator=(const HelperScriptBundle&) = delete;

    std::string script(const std::string& name) const {
        return bundle + "/Contents/Resources/" + name + ".sh";
    }
    void removeScript(const std::string& name) const { std::filesystem::remove(script(name)); }
    /// The next runs end so (the exit status and the captured output).
    void answer(int status, std::string output) {
        std::lock_guard lock(mutex_);
        next.exitStatus = status;
        next.output = std::move(output);
    }
    std::vector<Run> runs() const {
        std::lock_guard lock(mutex_);
        return runs_;
    }
    /// The runs of the administrator prompt only (the installation report runs tools too).
    std::vector<Run> promptRuns() const {
        std::vector<Run> prompts;
        for (const auto& run : runs()) {
            if (run.path.ends_with("/usr/bin/osascript")) prompts.push_back(run);
        }
        return prompts;
    }

    TempDirectory folder;
    /// The folder that holds the bundle.
    std::string holder;
    std::string bundle;
    SubprocessResult next;
    bool launchFails = false;

private:
    mutable std::mutex mutex_;
    std::vector<Run> runs_;
};

}  // namespace halvex::test
