/*
 * Checks the simulated machine at the level of SMC requests: which keys a model has, who may write
 * them, and how wrong requests are answered. smcRead and smcWrite cover ordinary access, while
 * keyInfo and one test fill in SMCKeyRecord requests by hand. Such a call can return 0 and still
 * carry an error in reply.result(), so both are checked. Further tests cover the ranges of the
 * knobs and what follows from a change of model. The clock is never advanced, so state changes
 * come from the calls made.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Machine/Machine.h"
#include "Machine/MachineError.h"
#include "MachineTestSupport.h"

namespace halvex {
namespace {

using test::smcRead;
using test::smcWrite;

// Asks for a key's size and type without reading its value. The call must return 0 even for a key
// the model lacks; keyNotFound then stands in the reply's result(), so look there before using the
// size and type.
SMCKeyRecord keyInfo(Machine& machine, std::string_view key) {
    SMCKeyRecord request;
    request.setKey(SMCKeyStore::code(key));
    request.setCommand(SMCKeyRecord::readKeyInfo);
    SMCKeyRecord reply;
    EXPECT_EQ(machine.smcCall(request, reply, MachinePeer{}), 0);
    return reply;
}

class MachineSMCTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(MachineSMCTest, EachModelHasItsKeysWithTheirSizesAndTypes) {
    // For an absent key `type` is empty and isn't compared, because the loop moves on after
    // checking the result.
    struct Case {
        const char* model;
        const char* key;
        std::uint32_t size;  // 0: the model has no such key
        const char* type;
    };
    // Types are written with four characters, hence the trailing blank in "ui8 " and "flt ". A
    // key's name doesn't fix its shape: bfF0 has four bytes on firmware and two on short-band.
    const std::vector<Case> cases = {
        {"firmware", "bfF0", 4, "ui32"},   {"firmware", "bfD0", 4, "ui32"},
        {"firmware", "bfE0", 4, "ui32"},   {"firmware", "CHIE", 1, "hex_"},
        {"firmware", "ACLC", 1, "ui8 "},   {"firmware", "CHTE", 0, ""},
        {"firmware", "BCLM", 0, ""},       {"tahoe", "CHTE", 4, "ui32"},
        {"tahoe", "CHIE", 1, "hex_"},      {"tahoe", "bfF0", 0, ""},
        {"native", "CHTE", 4, "ui32"},     {"legacy", "CH0B", 1, "hex_"},
        {"legacy", "CH0C", 1, "hex_"},     {"legacy", "CH0J", 1, "ui8 "},
        {"legacy", "CH0I", 1, "ui8 "},     {"legacy", "CHWA", 1, "ui8 "},
        {"legacy", "CHIE", 0, ""},         {"bclm", "BCLM", 1, "ui8 "},
        {"bclm", "CH0I", 1, "ui8 "},       {"bclm", "CH0B", 0, ""},
        {"none", "CHIE", 0, ""},           {"none", "TB0T", 4, "flt "},
        {"none", "TB1T", 4, "flt "},       {"none", "TB2T", 4, "flt "},
        {"none", "PDTR", 4, "flt "},       {"none", "PSTR", 4, "flt "},
        {"none", "B0AC", 2, "si16"},       {"none", "B0AV", 2, "ui16"},
        {"none", "B0FC", 2, "ui16"},       {"none", "B0RM", 2, "ui16"},
        {"none", "BMDN", 40, "ch8*"},      {"desktop", "TB0T", 0, ""},
        {"desktop", "PSTR", 4, "flt "},    {"short-band", "bfF0", 2, "ui16"},
        {"short-band", "CHTE", 4, "ui32"}, {"ch0b-only", "CH0B", 1, "hex_"},
        {"ch0b-only", "CH0C", 0, ""},      {"ch0b-only", "BCLM", 1, "ui8 "},
    };
    for (const auto& c : cases) {
        // A new machine for each row, so nothing carries over from the previous model.
        Machine machine(clock, c.model);
        const SMCKeyRecord info = keyInfo(machine, c.key);
        if (c.size == 0) {
            EXPECT_EQ(info.result(), smcresult::keyNotFound) << c.model << " " << c.key;
            continue;
        }
        EXPECT_EQ(info.result(), 0) << c.model << " " << c.key;
        EXPECT_EQ(info.dataSize(), c.size) << c.model << " " << c.key;
        EXPECT_EQ(info.dataType(), SMCKeyStore::code(c.type)) << c.model << " " << c.key;
    }
}

TEST_F(MachineSMCTest, OnlyRootWritesAndTheFirmwareChecksEveryWrite) {
    Machine machine(clock, "firmware");
    // The next test has the same value and size accepted, so it is the caller's uid, 501, that
    // causes the refusal.
    EXPECT_EQ(smcWrite(machine, "CHIE", {8}, 501), iokit::kIOReturnNotPrivileged);
    EXPECT_EQ(smcRead(machine, "CHIE"), std::vector<std::uint8_t>{0});
    EXPECT_FALSE(machine.status().adapterCut);

    // Sent without that uid, these writes fail for the key or the data: an unknown key, a
    // read-only key, and two bytes for a one-byte key.
    EXPECT_EQ(smcWrite(machine, "ZZZZ", {8}), smcresult::keyNotFound);
    EXPECT_EQ(smcWrite(machine, "TB0T", {0, 0, 0, 0}), smcresult::keyNotWritable);
    EXPECT_EQ(smcWrite(machine, "CHIE", {8, 0}), smcresult::badArgument);
    EXPECT_EQ(smcRead(machine, "CHIE"), std::vector<std::uint8_t>{0});

    SMCKeyRecord request;
    request.setKey(SMCKeyStore::code("CHIE"));
    // The machine has no command 7. The call still returns 0, and the error is in the reply.
    request.setCommand(7);
    SMCKeyRecord reply;
    EXPECT_EQ(machine.smcCall(request, reply, MachinePeer{}), 0);
    EXPECT_EQ(reply.result(), smcresult::badCommand);
    // The record is reused with CHIE still set, so what is wrong now is the size: 4 where the key
    // has 1.
    request.setCommand(SMCKeyRecord::readBytes);
    request.setDataSize(4);  // not the key's size
    EXPECT_EQ(machine.smcCall(request, reply, MachinePeer{}), 0);
    EXPECT_EQ(reply.result(), smcresult::badArgument);
}

TEST_F(MachineSMCTest, AnotherModelStartsWithItsOwnRegisters) {
    Machine machine(clock, "firmware");
    ASSERT_EQ(smcWrite(machine, "CHIE", {8}), 0);
    machine.setModel("tahoe");
    // tahoe has a CHIE key too, so an uncut adapter here shows that the 8 wasn't carried over.
    EXPECT_FALSE(machine.status().adapterCut);
    EXPECT_EQ(smcRead(machine, "CHTE"), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(smcRead(machine, "bfF0").empty());

    // Caught by hand, not with EXPECT_THROW, because the message and its list of models are
    // checked as well.
    try {
        machine.setModel("imaginary");
        ADD_FAILURE() << "an unknown model was accepted";
    } catch (const MachineError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "unknown model \"imaginary\" (models: firmware, native, tahoe, legacy, bclm, none, "
                  "short-band, ch0b-only, desktop)");
    }
    // The failed switch must leave the previous model in place.
    EXPECT_EQ(machine.status().model, "tahoe");
    EXPECT_THROW(Machine(clock, "imaginary"), MachineError);
}

TEST_F(MachineSMCTest, KnobsRefuseValuesOutOfRange) {
    Machine machine(clock);
    EXPECT_THROW(machine.setCharge(-1), MachineError);
    EXPECT_THROW(machine.setCharge(100.5), MachineError);
    // NaN compares false with both bounds, so a plain test for too low or too high would let it
    // through.
    EXPECT_THROW(machine.setCharge(std::nan("")), MachineError);
    EXPECT_THROW(machine.setTemperature(200), MachineError);
    EXPECT_THROW(machine.setSpeed(0), MachineError);
    EXPECT_THROW(machine.setSpeed(std::numeric_limits<double>::infinity()), MachineError);
    // 0 and 501 lie just outside the accepted 1 to 500 watts.
    EXPECT_THROW(machine.plug(0), MachineError);
    EXPECT_THROW(machine.plug(501), MachineError);
    machine.plug(140);
    EXPECT_EQ(machine.status().adapterWatts, 140);
    // 62 is the charge a new machine starts with, so the refused values didn't replace it.
    EXPECT_EQ(machine.status().percentage, 62);
}

TEST_F(MachineSMCTest, RegistryServicesFollowTheModel) {
    Machine machine(clock, "firmware");
    EXPECT_TRUE(machine.hasService("AppleSMC"));
    EXPECT_TRUE(machine.hasService("AppleSmartBattery"));
    EXPECT_FALSE(machine.hasService("IOPMPowerSource"));
    machine.setModel("desktop");
    // The desktop keeps its SMC but loses the battery service, and the charge state then reports
    // the missing battery.
    EXPECT_TRUE(machine.hasService("AppleSMC"));
    EXPECT_FALSE(machine.hasService("AppleSmartBattery"));
    EXPECT_EQ(machine.status().chargeState, "no battery");
}

}  // namespace
}  // namespace halvex
