#include "gfx/data_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace quenby {

void DataStream::close() {
    owned_.reset();
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    position_ = 0;
    borrowed_ = false;
    atEnd_ = true;
}

void DataStream::rewind() {
    position_ = 0;
    atEnd_ = size_ == 0;
}

void DataStream::skip(std::uint32_t count) {
    position_ += std::min(count, remaining());
}

std::uint8_t DataStream::readU8() {
    if (position_ >= size_) {
        atEnd_ = true;
        return 0;
    }
    return data_[position_++];
}

std::uint16_t DataStream::readU16BE() {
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
    if (remaining() < length + 1) return false;
    const std::uint8_t* at = data_ + position_;
    if (std::memcmp(at, text, length) != 0 || at[length] != 0) return false;
    position_ += std::uint32_t(length + 1);
    return true;
}

void DataStream::takeOwned(std::unique_ptr<std::uint8_t[]> bytes, std::uint32_t n) {
    owned_ = std::move(bytes);
    data_ = owned_.get();
    size_ = n;
    capacity_ = n;
    borrowed_ = false;
}

void DataStream::append(const std::uint8_t* bytes, std::uint32_t n) {
    if (borrowed_ || n == 0) return;
    auto grown = std::make_unique<std::uint8_t[]>(size_t(size_) + n);
    if (size_ > 0) std::memcpy(grown.get(), data_, size_);
    std::memcpy(grown.get() + size_, bytes, n);
    std::uint32_t newSize = size_ + n;
    takeOwned(std::move(grown), newSize);
    position_ += n;
}

void DataStream::borrow(const std::uint8_t* bytes, std::uint32_t n) {
    close();
    data_ = bytes;
    size_ = n;
    borrowed_ = true;
    rewind();
}

std::uint32_t DataStream::riffOpen() {
    std::uint32_t tag = readU32BE();
    riffSize_ = readU32LE();
    riffForm_ = readU32BE();
    chunkSize_ = 0;
    chunkStart_ = position_;
    return tag == fourCc("RIFF") ? riffForm_ : kRiffError;
}

std::uint32_t DataStream::riffNextChunk() {
    // A chunk size that points past the data leaves the walker at the end.
    std::uint64_t next = std::uint64_t(chunkStart_) + chunkSize_;
    position_ = std::uint32_t(std::min<std::uint64_t>(next, size_));
    chunkTag_ = readU32BE();
    chunkSize_ = readU32LE();
    chunkStart_ = position_;
    return atEnd_ ? kEndOfData : chunkTag_;
}

bool DataStream::open(const ResourceName& name) {
    DataStream& archive = resourceArchive();
    if (this != &archive && archive.size() != 0) {
        return !name.isId() && openArchiveMember(archive, *this, name.text());
    }
    if (auto resource = moduleResources().find(ResourceType::RawData, name)) {
        if (resource->data() == nullptr || resource->size() > UINT32_MAX) return false;
        borrow(resource->data(), std::uint32_t(resource->size()));
        return true;
    }
    return !name.isId() && openFile(name.text());
}

bool DataStream::openFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
              std::uint64_t(info.st_size) <= UINT32_MAX;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t size = 0;
    if (ok) {
        size = std::uint32_t(info.st_size);
        bytes = std::make_unique<std::uint8_t[]>(size);
        std::uint32_t done = 0;
        while (ok && done < size) {
            ssize_t got = ::read(fd, bytes.get() + done, size - done);
            if (got <= 0)
                ok = false;
            else
                done += std::uint32_t(got);
        }
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) return false;
    close();
    takeOwned(std::move(bytes), size);
    rewind();
    return true;
}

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
        if (archive.remaining() < std::uint64_t(nameLength) + extraLength + size) return false;
        std::string_view name(reinterpret_cast<const char*>(archive.cursor()), nameLength);
        archive.skip(nameLength);
        archive.skip(extraLength);
        if (visit(name, std::span<const std::uint8_t>(archive.cursor(), size))) return true;
        archive.skip(size);
        signature = archive.readU32LE();
    }
    return false;
}

bool openArchiveMember(DataStream& archive, DataStream& target, const std::string& name) {
    return walkArchive(archive, [&](std::string_view member, std::span<const std::uint8_t> data) {
        if (member != name) return false;
        target.close();
        target.append(data.data(), std::uint32_t(data.size()));
        target.rewind();
        return true;
    });
}

DataStream& resourceArchive() {
    static DataStream archive;
    return archive;
}

void openArchive(const ResourceName& resourceId) {
    DataStream& archive = resourceArchive();
    archive.close();
    archive.open(resourceId);
}

void closeArchive() {
    resourceArchive().close();
}

}  // namespace quenby
