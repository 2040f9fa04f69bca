// The window while another process holds the settings' lock: a choice of
// the player's costs no pass more than a moment, holds for the run, is said
// once in the Inställningar menu and on standard error, and is stored once
// the lock is free.
#include <gtest/gtest.h>

#include <QAction>
#include <chrono>

#include "app/app_state.h"
#include "desktop_fixture.h"
#include "platform/registry.h"
#include "support/lock_holder.h"
#include "support/temp_folder.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_text.h"

namespace quenby::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kSettingsMenu = 3;
constexpr std::string_view kKeyPath = "SOFTWARE\\zentivo\\Quenby_Cruise_(Tarvo_Edition)";

class UnsavedSettingsTest : public DesktopFixture {
protected:
    void SetUp() override {
        std::filesystem::create_directories(lock().parent_path());
        holder_ = std::make_unique<LockHolder>(lock());
        ASSERT_TRUE(holder_->held());
        startApplication(fileSettings_);
    }
    void TearDown() override {
        DesktopFixture::TearDown();
        releaseLock();
    }

    std::filesystem::path lock() const {
        return config_.path() / "zentivo" / "Quenby_Cruise_(Tarvo_Edition).lock";
    }
    void releaseLock() { holder_.reset(); }
    // "musicOn" as another process reads it from the file.
    std::optional<std::uint32_t> storedMusicOn() {
        FileRegistry registry(config_.path());
        Settings settings(registry);
        if (!settings.open(kKeyPath)) return std::nullopt;
        return settings.readStoredInt("musicOn");
    }
    QAction* note() { return window().menuAction(command::kSettingsUnsaved); }

    test::TempFolder config_;
    FileRegistry fileRegistry_{config_.path()};
    Settings fileSettings_{fileRegistry_};
    std::unique_ptr<LockHolder> holder_;
};

TEST_F(UnsavedSettingsTest, AChoiceIsSaidOnceCostsNoFrameAndIsStoredOnceTheLockIsFree) {
    ASSERT_TRUE(note());
    EXPECT_FALSE(note()->isVisible());
    longestPass_ = {};
    ::testing::internal::CaptureStderr();
    clickMenuItem(kSettingsMenu, command::kMusicOff);
    ASSERT_TRUE(passUntil([&] { return note()->isVisible(); }));
    // Retries once a second meanwhile.
    passFor(2500);
    const std::string said = ::testing::internal::GetCapturedStderr();

    const std::string expected =
        "Inställningarna kunde inte sparas: ett annat program håller "
        "låset " +
        lock().string() + ".";
    EXPECT_EQ(said, expected + "\n");
    EXPECT_EQ(note()->text().toStdString(), expected);
    EXPECT_FALSE(note()->isEnabled());
    EXPECT_FALSE(application_->playerSettings().musicOn());
    EXPECT_TRUE(window().menuAction(command::kMusicOff)->isChecked());
    EXPECT_EQ(storedMusicOn(), std::nullopt);
    // No pass waited for the lock (it was held for 5 s each before).
    const auto longestMs = std::chrono::duration_cast<std::chrono::milliseconds>(longestPass_);
    RecordProperty("longest_pass_ms", int(longestMs.count()));
    EXPECT_LT(longestMs, 500ms);

    releaseLock();
    EXPECT_TRUE(passUntil([&] { return !note()->isVisible(); }));
    EXPECT_EQ(storedMusicOn(), 0u);
}

}  // namespace
}  // namespace quenby::testing
