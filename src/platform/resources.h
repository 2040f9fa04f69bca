#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quenby {

// The kinds of resource the program carries inside its executable.
enum class ResourceType { RawData, Wave, Menu, Dialog, IconGroup };

// Names a resource, an asset or a file: either a numeric id or a text,
// the way the program's loaders accept both.
class ResourceName {
public:
    ResourceName(int id) : id_(id), isId_(true) {}
    ResourceName(const char* text) : text_(text ? text : "") {}
    ResourceName(std::string text) : text_(std::move(text)) {}

    bool isId() const { return isId_; }
    int id() const { return id_; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    int id_ = -1;
    bool isId_ = false;
};

// One resource: its bytes live for the whole process (compiled-in data or a
// test's own static buffer).
struct ResourceEntry {
    ResourceType type;
    int id;            // -1 when the resource is known by name only
    const char* name;  // "" when the resource is known by id only
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

// Looks resources up by (type, id) or (type, name).
class ResourceTable {
public:
    ResourceTable() = default;
    explicit ResourceTable(std::vector<ResourceEntry> entries) : entries_(std::move(entries)) {}

    std::optional<std::span<const std::uint8_t>> find(ResourceType type,
                                                      const ResourceName& name) const;
    const std::vector<ResourceEntry>& entries() const { return entries_; }

private:
    std::vector<ResourceEntry> entries_;
};

// The resources of the running program. Empty until the program (or a test)
// installs a table; the table must outlive its use.
const ResourceTable& moduleResources();
void setModuleResources(const ResourceTable* table);

}  // namespace quenby
