#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources.h"

namespace quenby {

// Builds a four-character code as a big-endian 32-bit number ("RIFF").
constexpr std::uint32_t fourCc(const char (&tag)[5]) {
    return std::uint32_t(std::uint8_t(tag[0])) << 24 | std::uint32_t(std::uint8_t(tag[1])) << 16 |
           std::uint32_t(std::uint8_t(tag[2])) << 8 | std::uint32_t(std::uint8_t(tag[3]));
}

// An in-memory byte buffer with a read position, readers for bytes and 16-
// and 32-bit integers in both byte orders, a tag matcher and a small RIFF
// walker. Reads never leave the buffer: a byte read at the end returns 0
// and sets atEnd.
class DataStream {
public:
    // Why a file could not fill the stream.
    enum class FileRefusal { None, CannotOpen, NotRegular, Empty, TooLarge, ReadFailed };

    static constexpr std::uint32_t kRiffError = fourCc("ERR!");
    static constexpr std::uint32_t kEndOfData = fourCc("EOD!");

    DataStream() = default;
    virtual ~DataStream() { close(); }

    DataStream(const DataStream&) = delete;
    DataStream& operator=(const DataStream&) = delete;

    // Fills the stream from an archive member (while the archive is loaded),
    // else a raw-data resource, else a file.
    bool open(const ResourceName& name);
    void close();
    void rewind();

    const std::uint8_t* cursor() const { return data_ ? data_ + position_ : nullptr; }
    std::uint32_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }
    // Moves the position forward by count bytes, stopping at the end.
    void skip(std::uint32_t count);

    std::uint8_t readU8();
    std::uint16_t readU16BE();
    std::uint16_t readU16LE();
    std::uint32_t readU32BE();
    std::uint32_t readU32LE();
    bool matchTag(const char* text);

    // Fills the stream from a regular file of 1 to maxBytes bytes. The file
    // is opened without blocking, so a FIFO or a device is refused at once
    // instead of waited on; on any refusal the stream stays as it was.
    FileRefusal readFile(const std::string& path, std::uint32_t maxBytes);

    // Copies n bytes into the owned buffer (does nothing on a borrowed one).
    void append(const std::uint8_t* bytes, std::uint32_t n);
    // Points the stream at bytes it does not own.
    void borrow(const std::uint8_t* bytes, std::uint32_t n);

    std::uint32_t riffOpen();
    std::uint32_t riffNextChunk();

    bool atEnd() const { return atEnd_; }
    bool borrowed() const { return borrowed_; }
    std::uint32_t position() const { return position_; }
    std::uint32_t size() const { return size_; }
    const std::uint8_t* data() const { return data_; }
    std::uint32_t riffSize() const { return riffSize_; }
    std::uint32_t riffForm() const { return riffForm_; }
    std::uint32_t chunkTag() const { return chunkTag_; }
    std::uint32_t chunkSize() const { return chunkSize_; }
    std::uint32_t chunkStart() const { return chunkStart_; }
    // Changes whenever the bytes change (a new content, a close, an append),
    // so what is built from them can tell when it is stale.
    std::uint64_t contentVersion() const { return contentVersion_; }

private:
    void takeOwned(std::unique_ptr<std::uint8_t[]> bytes, std::uint32_t n);
    void contentChanged();

    bool atEnd_ = true;
    bool borrowed_ = false;
    std::uint32_t position_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint32_t size_ = 0;
    const std::uint8_t* data_ = nullptr;
    std::unique_ptr<std::uint8_t[]> owned_;
    std::uint64_t contentVersion_ = 0;
    std::uint32_t riffSize_ = 0, riffForm_ = 0, chunkTag_ = 0, chunkSize_ = 0, chunkStart_ = 0;
};

// The one stream that holds the stored ZIP archive of sprites and palettes.
// While it is loaded, every open of another stream looks only inside it.
DataStream& resourceArchive();
void openArchive(const ResourceName& resourceId);
void closeArchive();

// Visits the stored members of a ZIP archive in order until visit returns
// true, and returns whether one did. The walk ends at the first header that
// is not a local file header (the central directory), at a member that is
// compressed or whose two sizes differ, and at a member whose sizes point
// past the archive.
using ArchiveVisitor =
    std::function<bool(std::string_view name, std::span<const std::uint8_t> data)>;
bool walkArchive(DataStream& archive, const ArchiveVisitor& visit);

// A member as a ZIP archive's central directory lists it, with its
// compression method (0: stored).
struct ArchiveEntry {
    std::string name;
    std::uint16_t method = 0;
    bool operator==(const ArchiveEntry&) const = default;
};

// The central directory of a ZIP archive, found through its end record,
// the entries in order up to the first damaged one; none when there is no
// end record. walkArchive reads only stored members, in file order: this
// tells which members a walk leaves out.
std::vector<ArchiveEntry> archiveDirectory(std::span<const std::uint8_t> archive);

// Copies the member called name (the first of that name) into target. The
// members are found through an index made by one walk of the archive and
// kept until its bytes change, so a lookup does not walk the archive again.
bool openArchiveMember(DataStream& archive, DataStream& target, const std::string& name);

// The bytes of the member called name, through the same index; valid while
// the archive's bytes stay as they are. None when there is no such member.
std::optional<std::span<const std::uint8_t>> findArchiveMember(DataStream& archive,
                                                               std::string_view name);

}  // namespace quenby
