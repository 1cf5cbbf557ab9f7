/*
 * Plays one administrator dialog per call and words the outcome as a script runner would, with a
 * status and an error line. The answer is stored beforehand by answerNext and used up by the next
 * run that gets past the requester check. The mutex covers that exchange and the list of prompts,
 * but not the script itself.
 */
#include "Machine/AdminPrompt.h"

#include <filesystem>

#include "Platform/Subprocess.h"
#include "Platform/Trimmed.h"

namespace halvex {

// A second call before any dialog replaces the earlier answer together with its text.
void AdminPrompt::answerNext(Answer answer, std::string failText) {
    std::lock_guard lock(mutex_);
    next_ = answer;
    failText_ = std::move(failText);
}

AdminPrompt::Outcome AdminPrompt::run(uid_t requester, uid_t consoleUid, const std::string& scriptPath,
                                      const std::string& prompt) {
    // Comes before the lock block, so a refused request neither uses up the answer nor adds to the
    // prompts.
    if (requester != 0 && requester != consoleUid) return {1, notAtConsoleText};
    Answer answer;
    std::string failText;
    {
        // Released before the script starts, so a slow script does not hold up answerNext or
        // prompts.
        std::lock_guard lock(mutex_);
        prompts_.push_back(prompt);
        answer = next_;
        failText = std::move(failText_);
        // One answer, one dialog.
        next_ = Answer::cancel;
        failText_.clear();
    }
    if (answer == Answer::cancel) return {1, cancelledText};
    if (answer == Answer::fail) return {1, failText};
    std::error_code error;
    // A path that starts with '/' depends on no working directory and cannot be read by sh as an
    // option. With the error_code argument, a failed file check gives false instead of throwing.
    if (scriptPath.empty() || scriptPath.front() != '/' ||
        !std::filesystem::is_regular_file(scriptPath, error)) {
        return {1, "execution error: /bin/sh: " + scriptPath + ": No such file or directory (127)"};
    }
    Subprocess::Options options;
    options.captureOutput = true;
    options.captured = Subprocess::Options::Streams::error;
    options.outputLimit = 64 * 1024;
    const auto result = Subprocess::run("/bin/sh", {scriptPath}, options);
    if (!result.launched) return {1, "execution error: " + result.launchErrorText + " (1)"};
    // A script that prints "no disk" as its error and exits with 3 gives "0:0: execution error: no
    // disk (3)", while the outcome's own status is 1.
    if (result.succeeded()) return {};
    // The runner reports a failed script as one error line with its status in parentheses.
    return {1, "0:0: execution error: " + std::string(trimmed(result.output)) + " (" +
                   std::to_string(result.exitStatus) + ")"};
}

std::vector<std::string> AdminPrompt::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

}  // namespace halvex
