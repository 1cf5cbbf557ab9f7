/*
 * Pairs the install pipeline's exception with the fixed sentences it may carry. The steps on the
 * worker throw it and `UpdatePipeline::prepare` turns it into the failure shown, while the
 * download stage reports the same constants directly without throwing.
 */
#pragma once

#include <stdexcept>
#include <string>

namespace halvex {

/// A failure of the install pipeline; its text is what the user sees.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const std::string& message) : std::runtime_error(message) {}

    // Also the fallback for transport errors without a sentence of their own, for a status other
    // than 200 and for an offered size out of range.
    static constexpr char downloadFailed[] = "The download failed.";
    static constexpr char incomplete[] = "The download is incomplete.";
    // Covers a saved archive that is no longer a regular file or exceeds the size limit.
    static constexpr char corrupted[] = "The download is corrupted.";
    static constexpr char cannotVerify[] = "This build can't verify updates.";
    static constexpr char notSigned[] = "The update isn't signed by Halvex, so it wasn't installed.";
    // Used for a failed bundle check and for an archive entry refused as unsafe.
    static constexpr char notHalvex[] = "The update archive doesn't contain Halvex.";
    static constexpr char unpackFailed[] = "The update couldn't be unpacked.";
    // A download's transport failures, one sentence per kind; the library's own words go to the log.
    static constexpr char cannotConnect[] = "The download couldn't reach the update server.";
    static constexpr char insecure[] = "The download couldn't connect securely to the update server.";
    static constexpr char timedOut[] = "The update server didn't respond in time, so the download stopped.";
    static constexpr char connectionLost[] =
        "The connection to the update server was lost during the download.";
    static constexpr char addressNotAllowed[] = "The download's address isn't one Halvex may use.";
    static constexpr char folderNotWritable[] =
        "Halvex can't replace itself in this folder. Drag the new version into Applications.";
    static constexpr char replacementRefused[] =
        "macOS didn't allow Halvex to replace itself. Drag the new version from Finder into your "
        "Applications "
        "folder.";
};

}  // namespace halvex
