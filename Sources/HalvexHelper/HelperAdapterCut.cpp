/*
 * Makes and undoes the adapter cut by writing the cut keys of the SMC. A cut stops at the first
 * key that takes the write and then checks the adapter sensor, while restoring and releasing write
 * 0 to every key that exists. writtenCuts_ remembers which keys hold a cut, and held_ publishes
 * whether there is one, so that other threads can read it without touching the bits.
 */
#include "HalvexHelper/HelperAdapterCut.h"

#include <string>
#include <vector>

#include "HalvexCore/Hardware/ChargeControlKeys.h"
#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/HelperFailure.h"

namespace halvex {
namespace {

using ChargeControlKeys::adapterCutKeys;

/// The failure when no cut key took the write: every key's refusal, or that there is none.
HelperFailure noWriteSucceeded(const std::vector<std::string>& notes) {
    // Both callers note each refused write, so an empty list means that no cut key exists. Two
    // refusals come out as "A: reason; B: reason".
    if (notes.empty()) return HelperFailure("No adapter-cut key available");
    std::string joined;
    for (const auto& note : notes) joined += (joined.empty() ? "" : "; ") + note;
    return HelperFailure(joined);
}

}  // namespace

HelperAdapterCut::HelperAdapterCut(std::shared_ptr<SMCAccess> smc, std::shared_ptr<AdapterSensor> adapter,
                                   std::shared_ptr<Sleeper> sleeper)
    : smc_(std::move(smc)), adapter_(std::move(adapter)), sleeper_(std::move(sleeper)) {}

void HelperAdapterCut::setAdapterCut(bool on) {
    const auto smc = smc_->get();
    if (!smc) throw HelperFailure("SMC unavailable");
    if (on) {
        cut(*smc);
    } else {
        restore(*smc);
    }
}

void HelperAdapterCut::cut(SMCConnection& smc) {
    std::vector<std::string> notes;
    for (std::size_t index = 0; index < adapterCutKeys.size(); ++index) {
        const auto [key, cutValue] = adapterCutKeys[index];
        if (!smc.exists(key)) continue;
        try {
            smc.writeUInt8(key, static_cast<std::uint8_t>(cutValue));
        } catch (const SMCError& error) {
            notes.push_back(std::string(key) + ": " + error.description());
            continue;
        }
        // Recorded before the wait and the check, so that isHeld() already reports the cut while
        // the adapter settles, and still does if the check throws.
        held_ = true;
        writtenCuts_ |= 1u << index;
        HXLog::file("adapter cut enabled");
        sleeper_->sleep(settleSeconds);
        // The SMC took the write but the adapter is still there, so the attempt is undone and
        // reported; the remaining keys are not tried.
        if (adapter_->isPluggedIn()) {
            writeZeroToReadableKeys(smc);
            forget();
            throw HelperFailure("Adapter did not disconnect; this firmware may not permit adapter cuts");
        }
        return;
    }
    throw noWriteSucceeded(notes);
}

void HelperAdapterCut::restore(SMCConnection& smc) {
    // Every readable key is written, not only the first: a cut made through another key
    // (by `smcWrite`, or by an older daemon) must not survive a restore.
    std::vector<std::string> notes;
    bool restored = false;
    for (const auto& cutKey : adapterCutKeys) {
        const std::string_view key = cutKey.key;
        if (!smc.exists(key)) continue;
        try {
            smc.writeUInt8(key, 0);
            restored = true;
        } catch (const SMCError& error) {
            notes.push_back(std::string(key) + ": " + error.description());
        }
    }
    // One accepted zero counts as a restore; the noted refusals are thrown only when no key took
    // the write.
    if (restored) {
        forget();
        HXLog::file("adapter cut disabled");
        sleeper_->sleep(settleSeconds);
        if (!adapter_->isPluggedIn()) HXLog::file("adapter still not detected after releasing cut");
        return;
    }
    throw noWriteSucceeded(notes);
}

void HelperAdapterCut::releaseAdapterCut() {
    const auto smc = smc_->get();
    if (!smc) return;
    writeZeroToReadableKeys(*smc);
    forget();
    HXLog::file("adapter cut released");
}

// Leaves writtenCuts_ and held_ alone, as both start out clear in a new process.
void HelperAdapterCut::releaseAdapterCutAtStartup() {
    const auto connection = smc_->get();
    if (!connection) return;
    SMCConnection& smc = *connection;
    for (const auto& cutKey : adapterCutKeys) {
        const std::string_view key = cutKey.key;
        if (!smc.exists(key)) continue;
        try {
            smc.writeUInt8(key, 0);
        } catch (const SMCError&) {
            // Logged all the same: the line records that the key was found and tried.
        }
        HXLog::file("cleared stale adapter cut on " + std::string(key));
    }
}

void HelperAdapterCut::noteWrite(std::string_view key, const HelperBytes& bytes) {
    for (std::size_t index = 0; index < adapterCutKeys.size(); ++index) {
        if (key != adapterCutKeys[index].key) continue;
        // An empty value counts as a release, like a first byte of 0.
        const bool cutting = !bytes.empty() && bytes[0] != 0;
        if (cutting) {
            writtenCuts_ |= 1u << index;
        } else {
            writtenCuts_ &= ~(1u << index);
        }
        // Follows from all the bits, not just this key's. With keys 0 and 1 both cutting the bits
        // are 3; a zero written to key 0 leaves 2, so the cut is still held, and a zero to key 1
        // then leaves 0 and ends it.
        held_ = writtenCuts_ != 0;
        return;
    }
}

void HelperAdapterCut::writeZeroToReadableKeys(SMCConnection& smc) {
    for (const auto& cutKey : adapterCutKeys) {
        const std::string_view key = cutKey.key;
        if (!smc.exists(key)) continue;
        try {
            smc.writeUInt8(key, 0);
        } catch (const SMCError&) {
            // Best effort: the next start of the daemon clears the key again.
        }
    }
}

void HelperAdapterCut::forget() {
    writtenCuts_ = 0;
    held_ = false;
}

}  // namespace halvex
