/*
 * Lays out the key record as a flat byte array with accessors at fixed offsets, so the same bytes
 * can be sent, received and copied without depending on compiler padding or host byte order.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Platform/ByteOrder.h"

namespace halvex {

/// The 80-byte key record that the AppleSMC user client exchanges, fields little-endian.
struct SMCKeyRecord {
    // These offsets are the wire layout: moving one breaks the exchange with the other side. Bytes
    // that no offset covers have no accessor and stay zero unless the whole array is overwritten.
    static constexpr std::size_t size = 80;
    static constexpr std::size_t keyOffset = 0;
    static constexpr std::size_t dataSizeOffset = 28;
    static constexpr std::size_t dataTypeOffset = 32;
    static constexpr std::size_t attributesOffset = 36;
    static constexpr std::size_t resultOffset = 40;
    static constexpr std::size_t commandOffset = 42;
    // The data area fills the end of the record exactly: 48 + 32 = 80.
    static constexpr std::size_t dataOffset = 48;
    static constexpr std::size_t dataCapacity = 32;

    /// The user client's commands.
    static constexpr std::uint8_t readBytes = 5;
    static constexpr std::uint8_t writeBytes = 6;
    static constexpr std::uint8_t readKeyInfo = 9;

    /// The only struct method the AppleSMC user client offers.
    static constexpr std::uint32_t selector = 2;

    // Zeroed on construction, so fields that a request does not set go out as 0.
    std::array<std::uint8_t, size> bytes{};

    std::uint32_t key() const { return load(keyOffset); }
    void setKey(std::uint32_t code) { store(keyOffset, code); }
    std::uint32_t dataSize() const { return load(dataSizeOffset); }
    void setDataSize(std::uint32_t value) { store(dataSizeOffset, value); }
    std::uint32_t dataType() const { return load(dataTypeOffset); }
    void setDataType(std::uint32_t value) { store(dataTypeOffset, value); }
    std::uint8_t attributes() const { return bytes[attributesOffset]; }
    void setAttributes(std::uint8_t value) { bytes[attributesOffset] = value; }
    std::uint8_t result() const { return bytes[resultOffset]; }
    void setResult(std::uint8_t value) { bytes[resultOffset] = value; }
    std::uint8_t command() const { return bytes[commandOffset]; }
    void setCommand(std::uint8_t value) { bytes[commandOffset] = value; }
    // Points at dataCapacity bytes inside this record, valid only while the record lives;
    // dataSize() is not checked against that capacity here.
    std::uint8_t* data() { return bytes.data() + dataOffset; }
    const std::uint8_t* data() const { return bytes.data() + dataOffset; }

private:
    std::uint32_t load(std::size_t offset) const { return loadLittleEndian(bytes.data() + offset); }
    // Least significant byte first: setKey(0x01020304) puts 04 03 02 01 into bytes 0 to 3.
    void store(std::size_t offset, std::uint32_t value) { storeLittleEndian(bytes.data() + offset, value); }
};

}  // namespace halvex
