/*
 * Reads bytes from memory that a stream either owns or borrows, in both byte orders, and walks
 * RIFF chunks and ZIP archives of uncompressed members on top of that. A stream is opened from the
 * shared archive while that holds data, otherwise from the module's resources or a file. Each
 * change of content takes a new version number, which tells the member index when its views into
 * an archive are out of date. Reads past the end give zeros and set atEnd_, so the walkers stop
 * without checking each read.
 */
#include "gfx/data_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace quenby {

namespace {

// Every content of every stream gets a number of its own.
std::atomic<std::uint64_t> nextContentVersion{1};

}  // namespace

void DataStream::contentChanged() {
    contentVersion_ = nextContentVersion.fetch_add(1, std::memory_order_relaxed);
}

void DataStream::close() {
    contentChanged();
    owned_.reset();
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    position_ = 0;
    borrowed_ = false;
    atEnd_ = true;
}

// An empty stream is at its end at once; for others atEnd_ stays false until a read fails.
void DataStream::rewind() {
    position_ = 0;
    atEnd_ = size_ == 0;
}

void DataStream::skip(std::uint32_t count) {
    position_ += std::min(count, remaining());
}

// Reading the last byte does not set atEnd_; only the next read, which finds nothing, does.
std::uint8_t DataStream::readU8() {
    if (position_ >= size_) {
        atEnd_ = true;
        return 0;
    }
    return data_[position_++];
}

std::uint16_t DataStream::readU16BE() {
    // The first byte is read in a statement of its own because the operands of | have no fixed
    // order. If only 0x12 is left, the result is 0x1200.
    std::uint16_t high = readU8();
    return std::uint16_t(high << 8 | readU8());
}

std::uint16_t DataStream::readU16LE() {
    std::uint16_t low = readU8();
    return std::uint16_t(low | readU8() << 8);
}

std::uint32_t DataStream::readU32BE() {
    std::uint32_t high = readU16BE();
    return high << 16 | readU16BE();
}

std::uint32_t DataStream::readU32LE() {
    std::uint32_t low = readU16LE();
    return low | std::uint32_t(readU16LE()) << 16;
}

bool DataStream::matchTag(const char* text) {
    size_t length = std::strlen(text);
    // The tag's closing zero must be in the data too and is consumed with it, so a four-letter tag
    // takes five bytes. A mismatch leaves the position alone.
    if (remaining() < length + 1) return false;
    const std::uint8_t* at = data_ + position_;
    if (std::memcmp(at, text, length) != 0 || at[length] != 0) return false;
    position_ += std::uint32_t(length + 1);
    return true;
}

// Leaves position_ and atEnd_ to the caller: append moves on from the old position, readFile
// rewinds. n must be the size of the block.
void DataStream::takeOwned(std::unique_ptr<std::uint8_t[]> bytes, std::uint32_t n) {
    contentChanged();
    owned_ = std::move(bytes);
    data_ = owned_.get();
    size_ = n;
    capacity_ = n;
    borrowed_ = false;
}

void DataStream::append(const std::uint8_t* bytes, std::uint32_t n) {
    // Borrowed bytes belong to someone else and are not extended; the call then does nothing.
    if (borrowed_ || n == 0) return;
    auto grown = std::make_unique<std::uint8_t[]>(size_t(size_) + n);
    if (size_ > 0) std::memcpy(grown.get(), data_, size_);
    std::memcpy(grown.get() + size_, bytes, n);
    std::uint32_t newSize = size_ + n;
    // The old block is released only here, after both copies, so bytes may point into this
    // stream's own data.
    takeOwned(std::move(grown), newSize);
    position_ += n;
}

// Nothing is copied: the bytes must stay alive and in place until the stream is closed or given
// other content.
void DataStream::borrow(const std::uint8_t* bytes, std::uint32_t n) {
    close();
    contentChanged();
    data_ = bytes;
    size_ = n;
    borrowed_ = true;
    rewind();
}

std::uint32_t DataStream::riffOpen() {
    std::uint32_t tag = readU32BE();
    riffSize_ = readU32LE();
    riffForm_ = readU32BE();
    // With size 0 and the start just after the 12-byte header, the first riffNextChunk lands on
    // the first chunk.
    chunkSize_ = 0;
    chunkStart_ = position_;
    return tag == fourCc("RIFF") ? riffForm_ : kRiffError;
}

std::uint32_t DataStream::riffNextChunk() {
    // A chunk size that points past the data leaves the walker at the end.
    std::uint64_t next = std::uint64_t(chunkStart_) + chunkSize_;
    // Counted from the chunk's start, so it does not matter how much of the chunk was read. After
    // a 16-byte chunk whose data starts at 20, the next header is read at 36. The sum is made in
    // 64 bits so that a huge size cannot wrap back into the data.
    position_ = std::uint32_t(std::min<std::uint64_t>(next, size_));
    chunkTag_ = readU32BE();
    chunkSize_ = readU32LE();
    chunkStart_ = position_;
    return atEnd_ ? kEndOfData : chunkTag_;
}

bool DataStream::open(const ResourceName& name) {
    DataStream& archive = resourceArchive();
    // While the archive holds data, a failed lookup does not fall back to resources or files, and
    // a numeric id finds nothing. The archive itself skips this branch, as it has to be loaded
    // from outside.
    if (this != &archive && archive.size() != 0) {
        return !name.isId() && openArchiveMember(archive, *this, name.text());
    }
    if (auto resource = moduleResources().find(ResourceType::RawData, name)) {
        if (resource->data() == nullptr || resource->size() > UINT32_MAX) return false;
        borrow(resource->data(), std::uint32_t(resource->size()));
        return true;
    }
    return !name.isId() && readFile(name.text(), UINT32_MAX) == FileRefusal::None;
}

DataStream::FileRefusal DataStream::readFile(const std::string& path, std::uint32_t maxBytes) {
    // O_NONBLOCK keeps the open from hanging on a FIFO before the type check below can refuse it;
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return FileRefusal::CannotOpen;
    struct stat info {};
    FileRefusal refusal = FileRefusal::None;
    if (::fstat(fd, &info) != 0) {
        refusal = FileRefusal::ReadFailed;
    } else if (!S_ISREG(info.st_mode)) {
        refusal = FileRefusal::NotRegular;
    } else if (info.st_size <= 0) {
        refusal = FileRefusal::Empty;
    } else if (std::uint64_t(info.st_size) > maxBytes) {
        refusal = FileRefusal::TooLarge;
    }
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t size = 0;
    if (refusal == FileRefusal::None) {
        size = std::uint32_t(info.st_size);
        bytes = std::make_unique<std::uint8_t[]>(size);
        std::uint32_t done = 0;
        while (refusal == FileRefusal::None && done < size) {
            // One read may deliver less than asked for, hence the loop. A result of 0 means the
            // file shrank after fstat and counts as a failure.
            ssize_t got = ::read(fd, bytes.get() + done, size - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                refusal = FileRefusal::ReadFailed;
            } else {
                done += std::uint32_t(got);
            }
        }
    }
    if (::close(fd) != 0 && refusal == FileRefusal::None) refusal = FileRefusal::ReadFailed;
    if (refusal != FileRefusal::None) return refusal;
    // The stream is touched only now, with all bytes read, so a refusal leaves its old content in
    // place.
    close();
    takeOwned(std::move(bytes), size);
    rewind();
    return FileRefusal::None;
}

// Returns true only when visit stops the walk; the end of the members and an unusable header both
// give false. Members visited before a bad header have already been reported.
bool walkArchive(DataStream& archive, const ArchiveVisitor& visit) {
    constexpr std::uint32_t kLocalHeader = 0x04034B50;
    constexpr std::uint32_t kFixedHeaderRest = 26;  // the header after its signature
    archive.rewind();
    std::uint32_t signature = archive.readU32LE();
    while (signature == kLocalHeader && archive.remaining() >= kFixedHeaderRest) {
        archive.readU16LE();  // version needed
        archive.readU16LE();  // flags
        std::uint16_t method = archive.readU16LE();
        archive.readU16LE();  // time
        archive.readU16LE();  // date
        archive.readU32LE();  // CRC-32, not verified
        std::uint32_t compressedSize = archive.readU32LE();
        std::uint32_t size = archive.readU32LE();
        std::uint16_t nameLength = archive.readU16LE();
        std::uint16_t extraLength = archive.readU16LE();
        if (method != 0 || compressedSize != size) return false;
        // Summed in 64 bits so that large lengths cannot wrap, and checked before the name and
        // data views are made.
        if (archive.remaining() < std::uint64_t(nameLength) + extraLength + size) return false;
        std::string_view name(reinterpret_cast<const char*>(archive.cursor()), nameLength);
        archive.skip(nameLength);
        archive.skip(extraLength);
        if (visit(name, std::span<const std::uint8_t>(archive.cursor(), size))) return true;
        archive.skip(size);
        // Behind the last member comes another signature, or zeros at the end of the data; either
        // ends the loop.
        signature = archive.readU32LE();
    }
    return false;
}

namespace {

// Starts at the highest byte: 50 4B 05 06 gives 0x06054B50. The caller makes sure that count
// bytes, at most 4, exist from at on.
std::uint32_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + std::size_t(i)];
    return value;
}

// Where the end record of the central directory starts: the last
// signature at most a whole comment before the end.
std::optional<std::size_t> endRecordAt(std::span<const std::uint8_t> archive) {
    constexpr std::size_t kEndRecord = 22, kLongestComment = 0xFFFF;
    if (archive.size() < kEndRecord) return std::nullopt;
    std::size_t at = archive.size() - kEndRecord;
    const std::size_t lowest = at > kLongestComment ? at - kLongestComment : 0;
    for (;; --at) {
        if (littleEndian(archive, at, 4) == 0x06054B50) return at;
        // Tested before the decrement, so at cannot wrap below 0. In a 100-byte archive the search
        // runs from 78 down to 0.
        if (at == lowest) return std::nullopt;
    }
}

}  // namespace

// Works from the central directory, not the local headers, so it also lists compressed members,
// which walkArchive refuses. Without an end record the list is empty; a damaged entry ends it,
// keeping those before.
std::vector<ArchiveEntry> archiveDirectory(std::span<const std::uint8_t> archive) {
    constexpr std::size_t kEntryFixed = 46;
    std::vector<ArchiveEntry> entries;
    auto end = endRecordAt(archive);
    if (!end) return entries;
    const std::uint32_t count = littleEndian(archive, *end + 10, 2);
    std::size_t at = littleEndian(archive, *end + 16, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The order matters: the first test keeps the subtraction from wrapping, and the second
        // keeps the reads within the archive.
        if (at > *end || *end - at < kEntryFixed || littleEndian(archive, at, 4) != 0x02014B50)
            break;
        const std::size_t nameLength = littleEndian(archive, at + 28, 2);
        const std::size_t rest =
            nameLength + littleEndian(archive, at + 30, 2) + littleEndian(archive, at + 32, 2);
        if (*end - at - kEntryFixed < rest) break;
        const char* name = reinterpret_cast<const char*>(&archive[at + kEntryFixed]);
        entries.push_back(
            {std::string(name, nameLength), std::uint16_t(littleEndian(archive, at + 10, 2))});
        // An entry with an 8-byte name and no extra field or comment takes 46 + 8 = 54 bytes.
        at += kEntryFixed + rest;
    }
    return entries;
}

namespace {

// The members of one archive content by name, made by one walk.
struct MemberIndex {
    const DataStream* archive = nullptr;
    std::uint64_t contentVersion = 0;
    std::unordered_map<std::string_view, std::span<const std::uint8_t>> members;
};

// The index of the archive last looked into; the game loads its assets on a
// thread of its own, so it is guarded.
std::mutex indexMutex;
// Keys and spans point into the archive's bytes and are used only while the version matches.
MemberIndex memberIndex;

}  // namespace

std::optional<std::span<const std::uint8_t>> findArchiveMember(DataStream& archive,
                                                               std::string_view name) {
    std::lock_guard lock(indexMutex);
    // The address alone is not enough, since the same stream can be closed and filled again.
    if (memberIndex.archive != &archive || memberIndex.contentVersion != archive.contentVersion()) {
        memberIndex.archive = &archive;
        memberIndex.contentVersion = archive.contentVersion();
        memberIndex.members.clear();
        // The walk leaves the stream's position at the end of what it read,
        // as a lookup by walking did.
        walkArchive(archive, [](std::string_view member, std::span<const std::uint8_t> data) {
            memberIndex.members.emplace(member, data);  // the first of a name stays
            return false;
        });
    }
    auto found = memberIndex.members.find(name);
    if (found == memberIndex.members.end()) return std::nullopt;
    // The view outlives the lock, so the archive must keep its content while the caller uses it.
    return found->second;
}

bool openArchiveMember(DataStream& archive, DataStream& target, const std::string& name) {
    auto data = findArchiveMember(archive, name);
    if (!data) return false;
    // target must not be the archive itself: closing it would release the bytes that data points
    // to.
    target.close();
    // The member is copied, so target stays valid after the archive closes. An empty member leaves
    // target empty, and the call still succeeds.
    target.append(data->data(), std::uint32_t(data->size()));
    target.rewind();
    return true;
}

DataStream& resourceArchive() {
    static DataStream archive;
    return archive;
}

void openArchive(const ResourceName& resourceId) {
    DataStream& archive = resourceArchive();
    // Closing first means that a failed open leaves an empty archive rather than the old one, and
    // later opens go to resources and files.
    archive.close();
    archive.open(resourceId);
}

void closeArchive() {
    resourceArchive().close();
}

}  // namespace quenby
