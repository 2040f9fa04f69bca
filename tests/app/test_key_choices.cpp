// The keys the player chooses: what is refused, what is kept, and how a
// stored text is read back.
#include <gtest/gtest.h>

#include "app/key_choices.h"

namespace quenby {
namespace {

using Action = KeyChoices::Action;
using Refusal = KeyChoices::Refusal;

TEST(KeyChoices, StandardKeysAreWSADSpacePAndM) {
    KeyChoices keys;
    EXPECT_EQ(keys.key(Action::Up), 'W');
    EXPECT_EQ(keys.key(Action::Down), 'S');
    EXPECT_EQ(keys.key(Action::Left), 'A');
    EXPECT_EQ(keys.key(Action::Right), 'D');
    EXPECT_EQ(keys.key(Action::Throw), 0x20);
    EXPECT_EQ(keys.key(Action::Pause), 'P');
    EXPECT_EQ(keys.key(Action::Mute), 'M');
    EXPECT_EQ(keys.format(), "up=87 down=83 left=65 right=68 throw=32 pause=80 mute=77");
}

TEST(KeyChoices, AKeyThatIsTakenOrFixedIsRefused) {
    struct Case {
        const char* what;
        Action action;
        int key;
        Refusal refusal;
    } cases[] = {
        {"a free letter", Action::Up, 'I', Refusal::None},
        {"the key it holds already", Action::Mute, 'M', Refusal::None},
        {"a function key", Action::Throw, 0x71, Refusal::None},  // F2
        {"Shift", Action::Throw, 0x10, Refusal::None},
        {"another action's key", Action::Up, 'P', Refusal::Taken},
        {"Space, the throw's", Action::Pause, 0x20, Refusal::Taken},
        {"an arrow", Action::Left, 0x25, Refusal::Fixed},
        {"Return", Action::Throw, 0x0D, Refusal::Fixed},
        {"Escape", Action::Pause, 0x1B, Refusal::Fixed},
        {"F1", Action::Pause, 0x70, Refusal::Fixed},
        {"F11", Action::Mute, 0x7A, Refusal::Fixed},
        {"no key the program knows", Action::Mute, 0, Refusal::NotAKey},
        {"a code beyond the table", Action::Mute, 300, Refusal::NotAKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyChoices keys;
        KeyChoices::Answer answer = keys.choose(c.action, c.key);
        EXPECT_EQ(answer.refusal, c.refusal);
        if (c.refusal == Refusal::None) {
            EXPECT_EQ(keys.key(c.action), c.key);
        } else {
            EXPECT_EQ(keys, KeyChoices());
        }
    }
    KeyChoices keys;
    EXPECT_EQ(keys.choose(Action::Up, 'P').holder, Action::Pause);
}

TEST(KeyChoices, AStoredTextIsReadBackAndBadPartsKeepTheStandardKeys) {
    KeyChoices chosen;
    chosen.choose(Action::Up, 'I');
    chosen.choose(Action::Throw, 0x10);
    EXPECT_EQ(KeyChoices::parse(chosen.format()), chosen);

    struct Case {
        const char* text;
        const char* read;
    } cases[] = {
        {"", "up=87 down=83 left=65 right=68 throw=32 pause=80 mute=77"},
        {"up=73", "up=73 down=83 left=65 right=68 throw=32 pause=80 mute=77"},
        {"up=x1 mute=78 jump=74", "up=87 down=83 left=65 right=68 throw=32 pause=80 mute=78"},
        {"up=38 throw=13", "up=87 down=83 left=65 right=68 throw=32 pause=80 mute=77"},
        // Two actions asking for one key: the first gets it.
        {"up=73 down=73", "up=73 down=83 left=65 right=68 throw=32 pause=80 mute=77"},
        // A standard key given back that an earlier action took: all standard.
        {"up=83 down=73", "up=83 down=73 left=65 right=68 throw=32 pause=80 mute=77"},
        {"up=83", "up=87 down=83 left=65 right=68 throw=32 pause=80 mute=77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KeyChoices::parse(c.text).format(), c.read);
    }
}

}  // namespace
}  // namespace quenby
