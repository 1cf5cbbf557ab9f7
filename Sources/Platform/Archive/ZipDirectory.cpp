#include "Platform/Archive/ZipDirectory.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Archive/ArchiveError.h"

namespace halvex {

namespace {

// Record signatures and fixed lengths of the zip format.
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t zip64EndSignature = 0x06064b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::size_t centralLength = 46;
constexpr std::size_t endLength = 22;
constexpr std::size_t zip64EndLength = 56;
constexpr std::size_t zip64LocatorLength = 20;
// The check must find the directory that libarchive's zip reader (3.6) will load, so it
// looks where that reader looks and accepts what it accepts.
/// The reader looks for the end record, and for the zip64 locator before it, in the
/// archive's last 16 KiB alone.
constexpr std::uint64_t tailWindow = 16 * 1024;
/// The zip64 end record's size field (its length after that field) the reader accepts: the
/// fixed part at least, 16 KiB in all at most. Outside it the reader ignores the zip64
/// records and takes the directory the plain end record names.
constexpr std::uint64_t zip64LengthLeast = zip64EndLength - 12;
constexpr std::uint64_t zip64LengthMost = 16 * 1024 - 12;
/// The zip64 extra field, which holds the numbers too large for their 32-bit places.
constexpr std::uint16_t zip64ExtraId = 0x0001;

/// Little-endian numbers at offsets of the archive the caller has checked lie inside it.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const { return bytes_.size(); }
    std::uint64_t number(std::uint64_t at, int width) const {
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes_[at + static_cast<std::uint64_t>(i)];
        return value;
    }
    std::uint16_t u16(std::uint64_t at) const { return static_cast<std::uint16_t>(number(at, 2)); }
    std::uint32_t u32(std::uint64_t at) const { return static_cast<std::uint32_t>(number(at, 4)); }
    std::uint64_t u64(std::uint64_t at) const { return number(at, 8); }
    /// Whether `length` bytes from `at` lie inside the archive.
    bool holds(std::uint64_t at, std::uint64_t length) const { return at <= size() && length <= size() - at; }

private:
    std::span<const std::uint8_t> bytes_;
};

[[noreturn]] void malformed(const std::string& what) {
    throw ArchiveError(ArchiveError::Kind::malformed, 0, what);
}

[[noreturn]] void tooLarge(const std::string& what) {
    throw ArchiveError(ArchiveError::Kind::overBounds, 0, what);
}

/// Where the end record lies, and how far into the reader's tail window.
struct EndPlace {
    std::uint64_t at;
    std::uint64_t intoWindow;
};

/// The end record the reader takes: it searches its tail window backwards, never the window's
/// first byte, and takes the first record it meets. It reads no archive whose record lies
/// before that.
EndPlace findEnd(const Bytes& bytes) {
    if (bytes.size() <= endLength) malformed("no end of central directory record");
    const std::uint64_t windowStart = bytes.size() - std::min(tailWindow, bytes.size());
    for (std::uint64_t at = bytes.size() - endLength; at > windowStart; --at) {
        if (bytes.u32(at) == endSignature) return {at, at - windowStart};
    }
    malformed("no end of central directory record in the archive's last " + std::to_string(tailWindow) +
              " bytes");
}

/// What the end records declare: the directory's place and length, and its headers.
struct Declared {
    std::uint64_t offset;
    std::uint64_t size;
    std::uint64_t entries;
    /// Where the directory must end: the first end record after it.
    std::uint64_t end;
};

/// The plain end record's numbers beside the zip64 record's: place and width in each.
struct PairedNumber {
    std::uint64_t plainAt;
    int plainWidth;
    std::uint64_t zip64At;
    int zip64Width;
};
constexpr PairedNumber pairedNumbers[] = {
    {4, 2, 16, 4},   // this disk
    {6, 2, 20, 4},   // the directory's disk
    {8, 2, 24, 8},   // headers on this disk
    {10, 2, 32, 8},  // headers
    {12, 4, 40, 8},  // the directory's size
    {16, 4, 48, 8},  // the directory's offset
};

/// What the zip64 record that the locator before the end record at `end` points to declares.
/// Readers must not be able to take another directory than the one it names: the reader that
/// unpacks ignores the zip64 records unless its locator lies in the tail window and the record's
/// size field is within its bounds, and some readers consult the zip64 record only for the
/// numbers whose plain places hold the marker.
Declared zip64Declared(const Bytes& bytes, const EndPlace& end) {
    if (end.intoWindow < zip64LocatorLength)
        malformed("the end of central directory record lies too early for its zip64 locator to be read");
    const std::uint64_t locator = end.at - zip64LocatorLength;
    // One volume only: no other disk, and every header on this one.
    if (bytes.u32(locator + 4) != 0 || bytes.u32(locator + 16) != 1)
        malformed("zip64 locator of a volume set");
    const std::uint64_t record = bytes.u64(locator + 8);
    if (!bytes.holds(record, zip64EndLength) || record + zip64EndLength > locator ||
        bytes.u32(record) != zip64EndSignature) {
        malformed("no zip64 end of central directory record where its locator points");
    }
    const std::uint64_t length = bytes.u64(record + 4);
    if (length < zip64LengthLeast || length > zip64LengthMost || record + 12 + length > locator) {
        malformed("a zip64 end of central directory record of length " + std::to_string(length) +
                  ", not whole before its locator or not read by every reader");
    }
    if (bytes.u32(record + 16) != 0 || bytes.u32(record + 20) != 0 ||
        bytes.u64(record + 24) != bytes.u64(record + 32)) {
        malformed("zip64 end of central directory record of a volume set");
    }
    for (const auto& n : pairedNumbers) {
        const std::uint64_t plain = bytes.number(end.at + n.plainAt, n.plainWidth);
        const std::uint64_t marker = n.plainWidth == 2 ? 0xffff : 0xffffffff;
        if (plain != marker && plain != bytes.number(record + n.zip64At, n.zip64Width))
            malformed("the end of central directory record and its zip64 form disagree");
    }
    return {bytes.u64(record + 48), bytes.u64(record + 40), bytes.u64(record + 32), record};
}

Declared declared(const Bytes& bytes) {
    const EndPlace end = findEnd(bytes);
    if (end.at >= zip64LocatorLength && bytes.u32(end.at - zip64LocatorLength) == zip64LocatorSignature)
        return zip64Declared(bytes, end);
    const std::uint64_t at = end.at;
    if (bytes.u16(at + 4) != 0 || bytes.u16(at + 6) != 0 || bytes.u16(at + 8) != bytes.u16(at + 10)) {
        malformed("end of central directory record of a volume set");
    }
    return {bytes.u32(at + 16), bytes.u32(at + 12), bytes.u16(at + 10), at};
}

/// The local header offset of the central header at `at`, from its zip64 extra field
/// when the 32-bit place holds the marker.
std::uint64_t localOffset(const Bytes& bytes, std::uint64_t at) {
    // Every field is walked as the reader walks them. It takes the numbers from each zip64
    // field in turn, for as long as the value it holds is still the marker: a first field
    // holding the marker would hand it the offset a second one names, while a reader that
    // stops at the first takes the marker. One zip64 field per header leaves nothing to choose.
    std::optional<std::uint64_t> zip64At;
    std::uint16_t zip64Length = 0;
    std::uint64_t field = at + centralLength + bytes.u16(at + 28);
    const std::uint64_t fieldsEnd = field + bytes.u16(at + 30);
    while (field + 4 <= fieldsEnd) {
        const std::uint16_t id = bytes.u16(field);
        const std::uint16_t length = bytes.u16(field + 2);
        if (field + 4 + length > fieldsEnd) malformed("a central header's extra field runs past its end");
        if (id == zip64ExtraId) {
            if (zip64At) malformed("a central header with more than one zip64 extra field");
            zip64At = field + 4;
            zip64Length = length;
        }
        field += 4 + std::uint64_t{length};
    }
    const std::uint64_t offset = bytes.u32(at + 42);
    if (offset != 0xffffffff) return offset;
    // The zip64 field holds, in this order, only the numbers whose places are full.
    std::uint64_t skip = 0;
    if (bytes.u32(at + 24) == 0xffffffff) skip += 8;  // uncompressed size
    if (bytes.u32(at + 20) == 0xffffffff) skip += 8;  // compressed size
    if (!zip64At || skip + 8 > zip64Length) malformed("central header without its zip64 local header offset");
    return bytes.u64(*zip64At + skip);
}

}  // namespace

ZipDirectory ZipDirectory::read(std::span<const std::uint8_t> archive, std::uint64_t maxEntries,
                                std::uint64_t maxBytes) {
    const Bytes bytes(archive);
    const Declared d = declared(bytes);
    if (d.entries > maxEntries) {
        tooLarge("the central directory lists " + std::to_string(d.entries) + " entries, more than " +
                 std::to_string(maxEntries));
    }
    if (d.size > maxBytes) {
        tooLarge("the central directory takes " + std::to_string(d.size) + " bytes, more than " +
                 std::to_string(maxBytes));
    }
    // The reader loads headers from the directory's start until it meets an end record:
    // the directory must reach the end records exactly, with nothing before them unread.
    if (d.offset > d.end || d.size != d.end - d.offset) {
        malformed("the central directory does not end where the end record begins");
    }
    ZipDirectory directory{d.offset, d.size, 0};
    std::vector<std::uint64_t> locals;
    for (std::uint64_t at = d.offset; at < d.end;) {
        if (!bytes.holds(at, centralLength) || at + centralLength > d.end ||
            bytes.u32(at) != centralSignature)
            malformed("a central directory header is broken at offset " + std::to_string(at));
        const std::uint64_t length =
            centralLength + std::uint64_t{bytes.u16(at + 28)} + bytes.u16(at + 30) + bytes.u16(at + 32);
        if (at + length > d.end) malformed("a central directory header runs past the directory");
        // Counted as walked: a directory that declares fewer headers than it holds is
        // refused after at most one header past the bound.
        if (++directory.entries > maxEntries) {
            tooLarge("the central directory holds more than " + std::to_string(maxEntries) + " entries");
        }
        locals.push_back(localOffset(bytes, at));
        at += length;
    }
    if (directory.entries != d.entries) {
        malformed("the central directory holds " + std::to_string(directory.entries) + " entries, not the " +
                  std::to_string(d.entries) + " its end record declares");
    }
    std::sort(locals.begin(), locals.end());
    if (std::adjacent_find(locals.begin(), locals.end()) != locals.end())
        malformed("two central directory entries share one local header");
    return directory;
}

}  // namespace halvex
