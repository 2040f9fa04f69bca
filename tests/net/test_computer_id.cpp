/*
 * Checks how a ComputerId gets its 16 bytes: ensure reads them from the registry and, when no
 * usable value can be read, takes a new GUID from the generator and tries to store it. The helpers
 * plant and fetch the raw registry bytes without going through ComputerId, so reading and storing
 * are tested apart. Generators with a fixed list of GUIDs count their calls, which shows whether
 * an identity was read or made. Registries that refuse keys or writes cover the failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "net/computer_id.h"
#include "support/net_harness.h"
#include "testing/fixed_guid_generator.h"
#include "testing/memory_registry.h"

namespace quenby {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sixteen different bytes, so that any two swapped in the text form would show.
constexpr Guid kSecondGuid = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                              0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

Bytes bytesOf(const Guid& guid) {
    return Bytes(guid.begin(), guid.end());
}

// A failed assertion in here ends only this helper; the calling test is marked as failed but runs
// on.
void storeId(MemoryRegistry& registry, const Bytes& data,
             RegistryType type = RegistryType::Binary) {
    auto key = registry.createKey(ComputerId::kKeyPath);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set(ComputerId::kValueName, type, data));
}

Bytes storedId(MemoryRegistry& registry) {
    const MemoryRegistry::Values* values = registry.values(ComputerId::kKeyPath);
    // A missing key, a missing value and a stored value of no bytes all come back as an empty
    // vector.
    if (values == nullptr || values->count("ID") == 0) return {};
    return values->at("ID").data;
}

// A registry whose keys open but refuse every write.
class ReadOnlyRegistry : public Registry {
public:
    class Key : public RegistryKey {
    public:
        // Reports nothing stored, even after an update, so each ensure has to look for a new
        // identity.
        std::optional<RegistryValue> query(std::string_view, std::size_t) override {
            return std::nullopt;
        }
        RegistryWrite update(std::string_view, const RegistryChange&) override {
            return RegistryWrite{RegistryWrite::Outcome::Failed, 0, {}};
        }
    };
    // Opening succeeds, which sets this apart from a registry that refuses its keys: there ensure
    // makes no identity at all.
    std::unique_ptr<RegistryKey> createKey(std::string_view) override {
        return std::make_unique<Key>();
    }
};

TEST(ComputerIdTest, TextForm) {
    ComputerId id;
    EXPECT_EQ(id.text(), "00000000-0000-0000-0000-000000000000");
    id.setBytes(testing::kFirstGuid);
    EXPECT_EQ(id.text(), testing::kFirstGuidText);
    id.setBytes(kSecondGuid);
    // The first three groups print their bytes in reverse, A0 A1 A2 A3 as A3A2A1A0, while the last
    // eight bytes keep their order. With 32 digits and four hyphens the text is 36 characters
    // long.
    EXPECT_EQ(id.text(), "A3A2A1A0-A5A4-A7A6-A8A9-AAABACADAEAF");
    EXPECT_EQ(id.text().size(), 36u);
}

TEST(ComputerIdTest, FirstUseMakesAndStoresOneIdentity) {
    MemoryRegistry registry;
    FixedGuidGenerator guids({testing::kFirstGuid, kSecondGuid});
    ComputerId id;
    id.ensure(registry, guids);
    EXPECT_EQ(id.bytes(), testing::kFirstGuid);
    EXPECT_EQ(storedId(registry), bytesOf(testing::kFirstGuid));
    const MemoryRegistry::Values* values = registry.values(ComputerId::kKeyPath);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->at("ID").type, RegistryType::Binary);

    // Later calls, and a fresh process on the same registry, read it back.
    id.ensure(registry, guids);
    ComputerId later;
    later.ensure(registry, guids);
    EXPECT_EQ(later.text(), testing::kFirstGuidText);
    // Three calls of ensure on two objects used one GUID, although a second was ready.
    EXPECT_EQ(guids.calls(), 1u);
}

TEST(ComputerIdTest, StoredValueOfEachLength) {
    struct Case {
        const char* name;
        Bytes stored;
        Guid expected;
        std::size_t generated;
    };
    Bytes fifteen(15, 0x5C);
    Guid fifteenThenZero{};
    // Sets the first 15 bytes and leaves the last at zero, the value a new ComputerId holds there.
    std::fill_n(fifteenThenZero.begin(), 15, 0x5C);
    Bytes sixteen(16, 0x3E);
    Guid sixteenGuid{};
    sixteenGuid.fill(0x3E);
    const Case cases[] = {
        // 15 bytes are taken; the last byte keeps its value (zero at start).
        {"fifteen", fifteen, fifteenThenZero, 0},
        {"sixteen", sixteen, sixteenGuid, 0},
        // Too long to read: replaced by a fresh identity.
        {"seventeen", Bytes(17, 0x77), testing::kFirstGuid, 1},
        {"empty", Bytes{}, Guid{}, 0},
    };
    // Each case gets its own registry, generator and identity, as a stored value or a used GUID
    // would otherwise carry over. The empty value counts as read: the identity stays zero and no
    // GUID is asked for.
    for (const Case& c : cases) {
        MemoryRegistry registry;
        storeId(registry, c.stored);
        FixedGuidGenerator guids({testing::kFirstGuid});
        ComputerId id;
        id.ensure(registry, guids);
        EXPECT_EQ(id.bytes(), c.expected) << c.name;
        EXPECT_EQ(guids.calls(), c.generated) << c.name;
        if (c.generated > 0) {
            EXPECT_EQ(storedId(registry), bytesOf(testing::kFirstGuid)) << c.name;
        }
    }
}

TEST(ComputerIdTest, ShortValueKeepsTheTailOfAnEarlierIdentity) {
    MemoryRegistry registry;
    storeId(registry, Bytes(15, 0x01));
    // Has no GUID to give, so the result can come only from the stored bytes and the identity set
    // before.
    FixedGuidGenerator guids({});
    ComputerId id;
    id.setBytes(kSecondGuid);
    id.ensure(registry, guids);
    // Fifteen bytes of 01 replace the front, and the final AF is left from kSecondGuid.
    EXPECT_EQ(id.text(), "01010101-0101-0101-0101-0101010101AF");
}

TEST(ComputerIdTest, TypeOfTheStoredValueIsNotExamined) {
    MemoryRegistry registry;
    storeId(registry, bytesOf(kSecondGuid), RegistryType::String);
    FixedGuidGenerator guids({testing::kFirstGuid});
    ComputerId id;
    id.ensure(registry, guids);
    EXPECT_EQ(id.bytes(), kSecondGuid);
    EXPECT_EQ(guids.calls(), 0u);
}

TEST(ComputerIdTest, KeyThatCannotBeOpenedLeavesTheIdentity) {
    MemoryRegistry registry;
    registry.refuseKeys = true;
    FixedGuidGenerator guids({testing::kFirstGuid});
    ComputerId id;
    id.ensure(registry, guids);
    EXPECT_EQ(id.bytes(), Guid{});
    id.setBytes(kSecondGuid);
    id.ensure(registry, guids);
    EXPECT_EQ(id.bytes(), kSecondGuid);
    // GUIDs were available in both calls, but a key that does not open keeps the generator from
    // being asked, whether the identity is zero or already set.
    EXPECT_EQ(guids.calls(), 0u);
}

TEST(ComputerIdTest, UnwritableKeyGivesANewIdentityEachTime) {
    ReadOnlyRegistry registry;
    FixedGuidGenerator guids({testing::kFirstGuid, kSecondGuid});
    ComputerId id;
    id.ensure(registry, guids);
    EXPECT_EQ(id.bytes(), testing::kFirstGuid);
    id.ensure(registry, guids);
    EXPECT_EQ(id.bytes(), kSecondGuid);
    // A generator that fails leaves the last identity.
    id.ensure(registry, guids);
    // The two GUIDs are used up by now, so this third call gets none.
    EXPECT_EQ(id.bytes(), kSecondGuid);
}

TEST(ComputerIdTest, FileRegistryKeepsItAcrossRuns) {
    testing::ScratchFolder folder;
    FixedGuidGenerator guids({testing::kFirstGuid, kSecondGuid});
    {
        // This registry is gone before the next one opens the same folder, so only the files can
        // carry the identity over.
        FileRegistry registry(folder.path());
        ComputerId id;
        id.ensure(registry, guids);
    }
    FileRegistry registry(folder.path());
    ComputerId id;
    id.ensure(registry, guids);
    // The generator still had kSecondGuid to give; the first text shows that the value was read
    // back.
    EXPECT_EQ(id.text(), testing::kFirstGuidText);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "zen-tivo" / "ComputerID"));
}

}  // namespace
}  // namespace quenby
