/*
 * Builds the dialogs from their embedded templates, presses their buttons and checks what is left
 * in ProgramState. The info box and the score prompt are opened with show(), which returns at
 * once, so the test can click and look directly. Message boxes block until they are answered, so a
 * timer set beforehand reads and clicks them. In both cases the Qt application must exist and the
 * embedded resources must be set before a template or a string table is loaded.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/app_state.h"
#include "desktop/info_box.h"
#include "desktop/online_services.h"
#include "desktop/score_prompt.h"
#include "platform/embedded_resources.h"
#include "support/qt_application.h"
#include "ui/qt/message_box.h"
#include "ui/qt/qt_text.h"
#include "ui/translator.h"

namespace quenby {
namespace {

// Dialogs with the Swedish table loaded. The test framework makes a new object for each test, so
// the requests and text pointers in state_ start afresh every time.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::qtApplication();
        setModuleResources(&embeddedResources());
        auto bytes = embeddedResources().find(ResourceType::RawData, "strings_sv");
        // The table is handed over as a pointer and a length, so it does not depend on a
        // terminating zero in the raw resource.
        translator_.loadTable({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    }

    Translator translator_;
    ProgramState state_;
};

TEST_F(DialogTest, InfoBoxShowsItsTextsAndOkClearsThem) {
    // state_ holds pointers to the translator's own strings, not copies, so the table must stay as
    // it is until OK sets both pointers to null.
    state_.infoHead = &translator_.translate("[txt_info_gamerules_head]");
    state_.infoBody = &translator_.translate("[txt_info_gamerules_body]");
    InfoBox box(*loadDialogTemplate(InfoBox::kResourceId), nullptr, translator_, state_);
    EXPECT_EQ(box.windowTitle(), "Spelinstruktioner");
    ASSERT_TRUE(box.textField());
    EXPECT_TRUE(box.textField()->isReadOnly());
    EXPECT_EQ(box.textField()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(box.textField()->toPlainText().startsWith(
        QString::fromUtf8("Kom ihåg: det här är bara ett spel!")));
    // The text field is to hold plain line breaks, so no carriage return may be left from the
    // string table.
    EXPECT_FALSE(box.textField()->toPlainText().contains('\r'));
    EXPECT_EQ(box.okButton()->text(), "OK");
    box.show();
    QTest::mouseClick(box.okButton(), Qt::LeftButton);
    // Both pointers are cleared on closing, which puts state_ back to having no text to show.
    EXPECT_EQ(state_.infoHead, nullptr);
    EXPECT_EQ(state_.infoBody, nullptr);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(DialogTest, InfoBoxWithoutTextsKeepsTheTemplate) {
    // Both text pointers are still null here, and the box has to cope with that: title and field
    // stay empty.
    InfoBox box(*loadDialogTemplate(InfoBox::kResourceId), nullptr, translator_, state_);
    EXPECT_EQ(box.windowTitle(), "");
    EXPECT_EQ(box.textField()->toPlainText(), "");
}

TEST_F(DialogTest, ControlsSitWhereTheTemplateUnitsPutThem) {
    auto layout = loadDialogTemplate(InfoBox::kResourceId);
    InfoBox box(*layout, nullptr, translator_, state_);
    // Measured from the font the box really has, so the expected places hold with whatever font
    // the machine provides.
    QSize base = TemplateDialog::baseUnits(box.font());
    // A base of zero would shrink each expected rectangle to nothing and make the comparisons
    // below meaningless.
    ASSERT_GT(base.width(), 0);
    ASSERT_GT(base.height(), 0);
    // A horizontal template unit is a quarter of the base width, a vertical one an eighth of the
    // base height. With a base of 8 by 16, the OK button's 111, 150, 50, 14 become 222, 300, 100,
    // 28 pixels. Each number is rounded on its own, so the dialog has to round in the same way.
    auto units = [&](int x, int y, int w, int h) {
        return QRect(qRound(x * base.width() / 4.0), qRound(y * base.height() / 8.0),
                     qRound(w * base.width() / 4.0), qRound(h * base.height() / 8.0));
    };
    EXPECT_EQ(box.okButton()->geometry(), units(111, 150, 50, 14));
    EXPECT_EQ(box.textField()->geometry(), units(7, 5, 263, 140));
    EXPECT_EQ(box.size(), units(0, 0, 277, 169).size());
}

TEST_F(DialogTest, ScorePromptYesAsksForRegistration) {
    ScorePrompt prompt(*loadDialogTemplate(ScorePrompt::kResourceId), nullptr, translator_, state_);
    EXPECT_EQ(prompt.windowTitle(), QString::fromUtf8("Registrera poäng"));
    EXPECT_EQ(prompt.yesButton()->text(), "Ja");
    EXPECT_EQ(prompt.noButton()->text(), "Nej");
    EXPECT_TRUE(prompt.textField()->toPlainText().startsWith("Vill du registrera"));
    EXPECT_EQ(prompt.textField()->frameShape(), QFrame::NoFrame);
    prompt.show();
    // focusWidget() gives null while no window of the application is active, so the prompt is made
    // active before the focus is checked.
    QApplication::setActiveWindow(&prompt);
    EXPECT_EQ(QApplication::focusWidget(), prompt.yesButton());
    QTest::mouseClick(prompt.yesButton(), Qt::LeftButton);
    EXPECT_TRUE(state_.registerRequested);
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
}

TEST_F(DialogTest, ScorePromptNoLeavesTheRequestAlone) {
    ScorePrompt prompt(*loadDialogTemplate(ScorePrompt::kResourceId), nullptr, translator_, state_);
    prompt.show();
    QTest::mouseClick(prompt.noButton(), Qt::LeftButton);
    // No differs from Yes both in the result and in leaving the request unset; the caller can go
    // by either.
    EXPECT_FALSE(state_.registerRequested);
    EXPECT_EQ(prompt.result(), QDialog::Rejected);
}

TEST(TemplateDialogs, TheOtherTemplatesBuildTheirControls) {
    test::qtApplication();
    setModuleResources(&embeddedResources());
    auto layout = loadDialogTemplate(131);
    ASSERT_TRUE(layout);
    // The plain base class, without a translator or program state: the controls come from the
    // template alone.
    TemplateDialog dialog(*layout, nullptr);
    auto* password = dialog.controlAs<QLineEdit>(1004);
    ASSERT_TRUE(password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.controlAs<QPushButton>(1)->isDefault());
    // An id that is not in the template gives null, so callers can test for a control.
    EXPECT_EQ(dialog.control(4242), nullptr);
}

// What a message box showed: its title, text and button captions.
struct ShownBox {
    QString title;
    QString text;
    // Sorted by run(), so expected captions must be listed in alphabetical order.
    QStringList buttons;
};

// Message boxes in either language. SetUp loads no table, as each case picks its own with load().
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::qtApplication();
        setModuleResources(&embeddedResources());
    }
    // Called again and again on the same translator_, so each table has to take the place of the
    // one before it.
    void load(const char* table) {
        auto bytes = embeddedResources().find(ResourceType::RawData, table);
        ASSERT_TRUE(bytes);
        translator_.loadTable({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    }
    // Runs the box through `show` while a timer reads it and clicks answer.
    template <typename Show>
    ShownBox run(QMessageBox::StandardButton answer, Show&& show) {
        ShownBox seen;
        // Has to be set before show(), which does not return until the box is answered. The timer
        // fires inside the box's own event loop, when the box is already the active modal widget.
        // Capturing seen by reference works because run() is still waiting in show() at that time.
        QTimer::singleShot(0, [&seen, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seen.title = box->windowTitle();
            seen.text = box->text();
            for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
            // The order of the buttons depends on the platform's style, so it is taken out of the
            // comparison.
            seen.buttons.sort();
            // The click ends the box's event loop and so lets show() return. button() gives null
            // for a standard button the box does not have.
            if (QAbstractButton* button = box->button(answer)) button->click();
        });
        show();
        return seen;
    }

    Translator translator_;
};

TEST_F(MessageBoxTest, ButtonsSpeakTheLoadedLanguage) {
    struct Case {
        const char* table;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton answer;
        QStringList captions;
    };
    // The answers vary between the first and the second button, so a function that returned a
    // fixed button whatever was clicked would fail.
    for (const Case& c :
         {Case{"strings_sv", QMessageBox::Yes | QMessageBox::No, QMessageBox::No, {"Ja", "Nej"}},
          Case{"strings_en", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, {"No", "Yes"}},
          Case{"strings_sv",
               QMessageBox::Ok | QMessageBox::Cancel,
               QMessageBox::Cancel,
               {"Avbryt", "OK"}},
          Case{"strings_en",
               QMessageBox::Ok | QMessageBox::Cancel,
               QMessageBox::Ok,
               {"Cancel", "OK"}}}) {
        load(c.table);
        QMessageBox::StandardButton clicked = QMessageBox::NoButton;
        ShownBox seen = run(
            c.answer, [&] { clicked = runMessageBox(nullptr, "t", "x", c.buttons, &translator_); });
        EXPECT_EQ(seen.buttons, c.captions) << c.table;
        EXPECT_EQ(clicked, c.answer) << c.table;
    }
}

TEST_F(MessageBoxTest, TheBrowserErrorIsInTheLoadedLanguage) {
    struct Case {
        const char* table;
        const char* title;
        const char* text;
    };
    for (Case c : {Case{"strings_sv", "Fel", "Det gick inte att öppna webbläsarens fönster"},
                   Case{"strings_en", "error", "Unable to open web browser window"}}) {
        load(c.table);
        ShownBox seen = run(QMessageBox::Ok, [this] { showBrowserError(&translator_); });
        EXPECT_EQ(seen.title, QString::fromUtf8(c.title));
        EXPECT_EQ(seen.text, QString::fromUtf8(c.text));
        EXPECT_EQ(seen.buttons, QStringList{"OK"});
    }
    // Without a translator the error still has to appear, with the same words as in the English
    // table.
    ShownBox plain = run(QMessageBox::Ok, [] { showBrowserError(nullptr); });
    EXPECT_EQ(plain.title, "error");
    EXPECT_EQ(plain.text, "Unable to open web browser window");
}

}  // namespace
}  // namespace quenby
