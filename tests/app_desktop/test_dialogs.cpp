/*
 * Builds the program's dialogs from their embedded templates and checks texts, layout, focus and
 * what the buttons do. The dialogs exchange data with the rest of the program through shared
 * variables: infoHead and infoBody carry texts into the info box, and registerRequested carries
 * the answer out of the score prompt. The application object and the module resources must be in
 * place before a dialog is built. Clicks are sent straight to the buttons, so no dialog runs its
 * own event loop.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/app_state.h"
#include "app/info_box.h"
#include "app/score_prompt.h"
#include "platform/embedded_resources.h"
#include "support/qt_application.h"
#include "ui/qt/qt_text.h"
#include "ui/translator.h"

namespace quenby {
namespace {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt widgets cannot be created before the application object exists.
        test::qtApplication();
        setModuleResources(&embeddedResources());
        auto bytes = embeddedResources().find(ResourceType::RawData, "strings_sv");
        translator_.loadTable({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
        // These variables live outside the fixture and would carry over from one test to the next,
        // so they are reset both before and after each.
        infoHead = infoBody = nullptr;
        registerRequested = false;
    }
    void TearDown() override {
        // This runs before translator_ is destroyed, so the pointers set from its texts do not
        // outlast it.
        infoHead = infoBody = nullptr;
        registerRequested = false;
    }

    Translator translator_;
};

TEST_F(DialogTest, InfoBoxShowsItsTextsAndOkClearsThem) {
    // Both pointers are set before the box is built, because it takes its title and body from
    // them.
    infoHead = &translator_.translate("[txt_info_gamerules_head]");
    infoBody = &translator_.translate("[txt_info_gamerules_body]");
    InfoBox box(*loadDialogTemplate(InfoBox::kResourceId), nullptr, translator_);
    EXPECT_EQ(box.windowTitle(), "Spelinstruktioner");
    ASSERT_TRUE(box.textField());
    EXPECT_TRUE(box.textField()->isReadOnly());
    EXPECT_EQ(box.textField()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(box.textField()->toPlainText().startsWith(
        QString::fromUtf8("Kom ihåg: det här är bara ett spel!")));
    EXPECT_FALSE(box.textField()->toPlainText().contains('\r'));
    EXPECT_EQ(box.okButton()->text(), "OK");
    box.show();
    QTest::mouseClick(box.okButton(), Qt::LeftButton);
    // OK clears the shared pointers as well as closing the box, so the same texts are not still
    // set afterwards.
    EXPECT_EQ(infoHead, nullptr);
    EXPECT_EQ(infoBody, nullptr);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(DialogTest, InfoBoxWithoutTextsKeepsTheTemplate) {
    // SetUp left both pointers null, and the box must accept that: title and text stay empty.
    InfoBox box(*loadDialogTemplate(InfoBox::kResourceId), nullptr, translator_);
    EXPECT_EQ(box.windowTitle(), "");
    EXPECT_EQ(box.textField()->toPlainText(), "");
}

TEST_F(DialogTest, ControlsSitWhereTheTemplateUnitsPutThem) {
    auto layout = loadDialogTemplate(InfoBox::kResourceId);
    InfoBox box(*layout, nullptr, translator_);
    // The base size is measured from the box's own font, so the expected positions hold for
    // whatever font the platform supplies.
    QSize base = TemplateDialog::baseUnits(box.font());
    ASSERT_GT(base.width(), 0);
    ASSERT_GT(base.height(), 0);
    // Horizontal template units are quarters of the base width and vertical ones eighths of the
    // base height, each rounded separately. With a base of 8 by 16, the OK button at 111, 150
    // sized 50 by 14 lands at 222, 300 sized 100 by 28.
    auto units = [&](int x, int y, int w, int h) {
        return QRect(qRound(x * base.width() / 4.0), qRound(y * base.height() / 8.0),
                     qRound(w * base.width() / 4.0), qRound(h * base.height() / 8.0));
    };
    EXPECT_EQ(box.okButton()->geometry(), units(111, 150, 50, 14));
    EXPECT_EQ(box.textField()->geometry(), units(7, 5, 263, 140));
    EXPECT_EQ(box.size(), units(0, 0, 277, 169).size());
}

TEST_F(DialogTest, ScorePromptYesAsksForRegistration) {
    ScorePrompt prompt(*loadDialogTemplate(ScorePrompt::kResourceId), nullptr, translator_);
    EXPECT_EQ(prompt.windowTitle(), QString::fromUtf8("Registrera poäng"));
    EXPECT_EQ(prompt.yesButton()->text(), "Ja");
    EXPECT_EQ(prompt.noButton()->text(), "Nej");
    EXPECT_TRUE(prompt.textField()->toPlainText().startsWith("Vill du registrera"));
    EXPECT_EQ(prompt.textField()->frameShape(), QFrame::NoFrame);
    prompt.show();
    // Qt reports a focus widget only within the active window, so the prompt is activated before
    // the focus is checked.
    QApplication::setActiveWindow(&prompt);
    EXPECT_EQ(QApplication::focusWidget(), prompt.yesButton());
    QTest::mouseClick(prompt.yesButton(), Qt::LeftButton);
    EXPECT_TRUE(registerRequested);
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
}

TEST_F(DialogTest, ScorePromptNoLeavesTheRequestAlone) {
    ScorePrompt prompt(*loadDialogTemplate(ScorePrompt::kResourceId), nullptr, translator_);
    prompt.show();
    QTest::mouseClick(prompt.noButton(), Qt::LeftButton);
    // The flag was cleared in SetUp and must still be so; refusing shows only in the dialog's
    // result.
    EXPECT_FALSE(registerRequested);
    EXPECT_EQ(prompt.result(), QDialog::Rejected);
}

TEST(TemplateDialogs, TheOtherTemplatesBuildTheirControls) {
    // This test does not use the fixture, so it sets up the application and the resources itself.
    test::qtApplication();
    setModuleResources(&embeddedResources());
    auto layout = loadDialogTemplate(131);
    ASSERT_TRUE(layout);
    TemplateDialog dialog(*layout, nullptr);
    auto* password = dialog.controlAs<QLineEdit>(1004);
    ASSERT_TRUE(password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.controlAs<QPushButton>(1)->isDefault());
    // An id that the template does not have gives null, so callers must check before using the
    // control.
    EXPECT_EQ(dialog.control(4242), nullptr);
}

}  // namespace
}  // namespace quenby
