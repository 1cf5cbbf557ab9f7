#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace halvex::test {

/// How `ZipBytes::finish` closes the directory.
struct ZipEndRecords {
    /// The headers declared, the real number unless given.
    std::optional<std::uint64_t> declared = std::nullopt;
    bool zip64 = false;
    /// The zip64 record's size field (its length after that field), and the bytes of
    /// extensible data written after its fixed part.
    std::uint64_t zip64Length = 44;
    std::size_t zip64Data = 0;
    /// The plain record's numbers, with the zip64 form: its markers unless these are asked.
    bool plainValues = false;
    /// The plain record names the directory of `ZipBytes::hiddenDirectory` instead.
    bool plainNamesHidden = false;
    /// The length of the comment after the plain record.
    std::uint16_t comment = 0;
};

/// What `ZipBytes::central` writes into a header beyond the entry's own numbers.
struct ZipCentralExtra {
    /// The local header offset's place holds the zip64 marker, not the offset.
    bool offsetMarker = false;
    /// The extra fields, each made by `ZipBytes::extraField`.
    std::string fields;
};

/// A zip archive written byte by byte, for what no archiver makes: central headers that
/// share one local header, end records whose counts disagree with the directory, or a
/// second directory hidden in a file that only the plain end record names.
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
    void central(std::size_t entry, std::uint64_t count = 1, const ZipCentralExtra& extra = {}) {
        const std::string header = centralHeader(entry, extra);
        const std::size_t start = bytes_.size();
        append(header);
        const std::size_t length = header.size();
        // The copies are made by doubling: a directory of millions of headers is written at once.
        bytes_.resize(start + length * count);
        for (std::uint64_t done = 1; done < count;) {
            const std::uint64_t more = std::min(done, count - done);
            std::memcpy(bytes_.data() + start + done * length, bytes_.data() + start, more * length);
            done += more;
        }
        headers_ += count;
    }

    /// Writes a stored file `name` whose bytes are a second central directory: a header for
    /// each of `entries`, then an end signature that stops a reader walking it. The plain end
    /// record can name it (`ZipEndRecords::plainNamesHidden`).
    std::size_t hiddenDirectory(const std::string& name, const std::vector<std::size_t>& entries) {
        std::string directory;
        for (const auto entry : entries) directory += centralHeader(entry);
        directory += std::string("PK\x05\x06", 4) + std::string(18, '\0');
        hiddenOffset_ = bytes_.size() + 30 + name.size();
        hiddenHeaders_ = entries.size();
        return local(name, directory);
    }

    /// Where the local header of entry `entry` starts.
    std::uint64_t localOffset(std::size_t entry) const { return entries_.at(entry).offset; }

    /// An extra field of a central header: its id, its length, then `data`.
    static std::string extraField(std::uint16_t id, const std::string& data) {
        std::string field;
        putTo(field, id, 2);
        putTo(field, data.size(), 2);
        return field + data;
    }
    /// A zip64 extra field holding `numbers`, 8 bytes each.
    static std::string zip64Field(const std::vector<std::uint64_t>& numbers) {
        std::string data;
        for (const auto number : numbers) putTo(data, number, 8);
        return extraField(0x0001, data);
    }

    /// Closes the directory with its end records.
    std::vector<std::uint8_t> finish(const ZipEndRecords& end = {}) {
        const std::uint64_t directoryEnd = bytes_.size();
        std::uint64_t count = end.declared.value_or(headers_);
        std::uint64_t size = directoryEnd - directoryStart();
        std::uint64_t offset = directoryStart();
        if (end.zip64) {
            put(0x06064b50, 4);
            put(end.zip64Length, 8);
            put(45, 2);
            put(45, 2);
            put(0, 4);
            put(0, 4);
            put(count, 8);
            put(count, 8);
            put(size, 8);
            put(offset, 8);
            append(std::string(end.zip64Data, 'E'));
            put(0x07064b50, 4);
            put(0, 4);
            put(directoryEnd, 8);
            put(1, 4);
        }
        // The plain record: the zip64 markers, the directory's own numbers, or the hidden one's.
        if (end.plainNamesHidden) {
            count = hiddenHeaders_;
            size = bytes_.size() - hiddenOffset_;
            offset = hiddenOffset_;
        } else if (end.zip64 && !end.plainValues) {
            count = 0xffff;
            size = offset = 0xffffffff;
        }
        put(0x06054b50, 4);
        put(0, 2);
        put(0, 2);
        put(count & 0xffff, 2);
        put(count & 0xffff, 2);
        put(size, 4);
        put(offset, 4);
        put(end.comment, 2);
        append(std::string(end.comment, 'C'));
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

    /// Appends `value` to `out` in `width` little-endian bytes.
    template <class Out>
    static void putTo(Out& out, std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            out.push_back(static_cast<typename Out::value_type>(value >> (8 * i)));
    }
    void put(std::uint64_t value, int width) { putTo(bytes_, value, width); }
    void append(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    /// The central header of the local entry `entry`.
    std::string centralHeader(std::size_t entry, const ZipCentralExtra& extra = {}) const {
        const auto& e = entries_.at(entry);
        std::string header;
        putTo(header, 0x02014b50, 4);
        putTo(header, 3 << 8 | 20, 2);  // made on Unix, so the external attributes hold the mode
        putTo(header, 20, 2);
        putTo(header, 0, 2);
        putTo(header, 0, 2);
        putTo(header, 0, 4);
        putTo(header, e.crc, 4);
        putTo(header, e.size, 4);
        putTo(header, e.size, 4);
        putTo(header, e.name.size(), 2);
        putTo(header, extra.fields.size(), 2);
        putTo(header, 0, 2);  // comment
        putTo(header, 0, 2);  // disk
        putTo(header, 0, 2);  // internal attributes
        putTo(header, std::uint64_t{e.mode} << 16 | ((e.mode & 040000) ? 0x10 : 0), 4);
        putTo(header, extra.offsetMarker ? 0xffffffff : e.offset, 4);
        return header + e.name + extra.fields;
    }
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
    std::uint64_t hiddenOffset_ = 0;
    std::uint64_t hiddenHeaders_ = 0;
};

}  // namespace halvex::test
