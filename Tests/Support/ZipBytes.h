#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace halvex::test {

/// A zip archive written byte by byte, for what no archiver makes: central headers that
/// share one local header, or end records whose counts disagree with the directory.
/// Entries are stored (no compression) with Unix modes.
class ZipBytes {
public:
    /// Writes a local header and the bytes of a file (or, with a name ending in "/", a
    /// folder); returns the entry's number for `central`.
    std::size_t local(const std::string& name, const std::string& data = {}, std::uint32_t mode = 0644) {
        const bool folder = !name.empty() && name.back() == '/';
        entries_.push_back({name, crc32(data), static_cast<std::uint32_t>(data.size()),
                            static_cast<std::uint32_t>(bytes_.size()), (folder ? 040000u : 0100000u) | mode});
        put(0x04034b50, 4);
        put(20, 2);  // version needed
        put(0, 2);   // flags
        put(0, 2);   // stored
        put(0, 4);   // time and date
        put(entries_.back().crc, 4);
        put(entries_.back().size, 4);
        put(entries_.back().size, 4);
        put(name.size(), 2);
        put(0, 2);  // no extra field
        append(name);
        append(data);
        return entries_.size() - 1;
    }

    /// Writes `count` central headers for the local entry `entry`, all pointing at its header.
    void central(std::size_t entry, std::uint64_t count = 1) {
        const auto& e = entries_.at(entry);
        const std::size_t start = bytes_.size();
        put(0x02014b50, 4);
        put(3 << 8 | 20, 2);  // made on Unix, so the external attributes hold the mode
        put(20, 2);
        put(0, 2);
        put(0, 2);
        put(0, 4);
        put(e.crc, 4);
        put(e.size, 4);
        put(e.size, 4);
        put(e.name.size(), 2);
        put(0, 2);  // extra field
        put(0, 2);  // comment
        put(0, 2);  // disk
        put(0, 2);  // internal attributes
        put(std::uint64_t{e.mode} << 16 | ((e.mode & 040000) ? 0x10 : 0), 4);
        put(e.offset, 4);
        append(e.name);
        const std::size_t length = bytes_.size() - start;
        // The copies are made by doubling: a directory of millions of headers is written at once.
        bytes_.resize(start + length * count);
        for (std::uint64_t done = 1; done < count;) {
            const std::uint64_t more = std::min(done, count - done);
            std::memcpy(bytes_.data() + start + done * length, bytes_.data() + start, more * length);
            done += more;
        }
        headers_ += count;
    }

    /// Closes the directory with end records declaring `declared` headers (the real
    /// number unless given), in the zip64 form when asked.
    std::vector<std::uint8_t> finish(std::optional<std::uint64_t> declared = std::nullopt,
                                     bool zip64 = false) {
        const std::uint64_t directoryEnd = bytes_.size();
        const std::uint64_t count = declared.value_or(headers_);
        const std::uint64_t size = directoryEnd - directoryStart();
        if (zip64) {
            put(0x06064b50, 4);
            put(44, 8);  // the record's length after this field
            put(45, 2);
            put(45, 2);
            put(0, 4);
            put(0, 4);
            put(count, 8);
            put(count, 8);
            put(size, 8);
            put(directoryStart(), 8);
            put(0x07064b50, 4);
            put(0, 4);
            put(directoryEnd, 8);
            put(1, 4);
        }
        put(0x06054b50, 4);
        put(0, 2);
        put(0, 2);
        put(zip64 ? 0xffff : count & 0xffff, 2);
        put(zip64 ? 0xffff : count & 0xffff, 2);
        put(zip64 ? 0xffffffff : size, 4);
        put(zip64 ? 0xffffffff : directoryStart(), 4);
        put(0, 2);  // comment
        return std::move(bytes_);
    }

private:
    struct Entry {
        std::string name;
        std::uint32_t crc;
        std::uint32_t size;
        std::uint32_t offset;
        std::uint32_t mode;
    };

    void put(std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void append(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    /// The directory starts after the last local entry's bytes.
    std::uint64_t directoryStart() const {
        if (entries_.empty()) return 0;
        const auto& last = entries_.back();
        return std::uint64_t{last.offset} + 30 + last.name.size() + last.size;
    }
    static std::uint32_t crc32(const std::string& data) {
        std::uint32_t crc = 0xffffffff;
        for (const unsigned char c : data) {
            crc ^= c;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
        }
        return ~crc;
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<Entry> entries_;
    std::uint64_t headers_ = 0;
};

}  // namespace halvex::test
