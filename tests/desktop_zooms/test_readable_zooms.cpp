// Every menu, dialog and message box of the window at every zoom and in both
// languages, on a screen where all four zooms fit: no text is cut short, and
// the dialogs' fonts follow the zoom. The pictures are written for a look
// where QUENBY_SHOTS names a folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "desktop/info_box.h"
#include "desktop/online_services.h"
#include "desktop/registration_dialog.h"
#include "desktop/score_prompt.h"
#include "desktop/send_game_dialog.h"
#include "desktop_fixture.h"
#include "ui/qt/main_window.h"
#include "ui/qt/message_box.h"
#include "ui/qt/qt_text.h"
#include "ui/system.h"
#include "ui/translator.h"

namespace quenby::testing {
namespace {

constexpr int kSettingsMenu = 3;
// The window at zoom 1 is 552 × 319 (the picture and buttons, the menu bar).
const QSize kWindowAtOne(552, 319);

// A menu item's text without its mnemonic marks.
QString shownText(const QAction& action) {
    QString text = action.text();
    text.remove(QLatin1Char('&'));
    return text;
}

// The cut texts of an open menu: the style draws the check column at up to
// the item's height and keeps 21 px of margins beside it and the text.
std::vector<std::string> cutMenuTexts(const QMenu& menu) {
    std::vector<std::string> cut;
    QFontMetrics metrics(menu.font());
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        QRect item = menu.actionGeometry(action);
        int needed = metrics.horizontalAdvance(shownText(*action)) + item.height() + 21;
        if (needed > item.width()) {
            cut.push_back(shownText(*action).toStdString() + " needs " + std::to_string(needed) +
                          " of " + std::to_string(item.width()));
        }
    }
    return cut;
}

// The cut texts of a dialog's buttons, group titles, labels and texts that
// cannot scroll.
std::vector<std::string> cutDialogTexts(const QWidget& dialog) {
    std::vector<std::string> cut;
    auto note = [&](const QString& text) { cut.push_back(text.toStdString()); };
    for (auto* button : dialog.findChildren<QAbstractButton*>()) {
        QFontMetrics metrics(button->font());
        if (metrics.horizontalAdvance(button->text()) + 8 > button->width()) note(button->text());
    }
    for (auto* group : dialog.findChildren<QGroupBox*>()) {
        QFontMetrics metrics(group->font());
        if (metrics.horizontalAdvance(group->title()) + 16 > group->width()) note(group->title());
    }
    for (auto* label : dialog.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible()) continue;
        QFontMetrics metrics(label->font());
        QRect room = label->contentsRect();
        QRect wanted =
            metrics.boundingRect(QRect(0, 0, room.width(), 100000),
                                 Qt::TextWordWrap | int(label->alignment()), label->text());
        if (wanted.height() > room.height() || wanted.width() > room.width()) note(label->text());
    }
    for (auto* text : dialog.findChildren<QPlainTextEdit*>()) {
        if (text->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) continue;
        if (text->verticalScrollBar()->maximum() > 0) note(text->toPlainText());
    }
    return cut;
}

class ReadableTest : public DesktopFixture, public ::testing::WithParamInterface<int> {
protected:
    std::string language() const { return GetParam() == command::kLanguageSwedish ? "sv" : "en"; }
    void shoot(QWidget& widget, const std::string& name) {
        const char* folder = std::getenv("QUENBY_SHOTS");
        if (!folder) return;
        widget.grab().save(
            QString::fromStdString(std::string(folder) + "/" + name + "-" + language() + ".png"));
    }
    void chooseZoom(int zoom) {
        clickMenuItem(kSettingsMenu, command::kZoom1x + zoom - 1);
        ASSERT_TRUE(passUntil(
            [&] { return window().zoom() == zoom && window().size() == kWindowAtOne * zoom; }));
    }
    // The menu bar's menu, opened by a click, and each of its submenus,
    // opened by the pointer resting on its item.
    void checkMenus(int zoom) {
        QMenuBar* bar = window().menuBar();
        for (int index = 0; index < bar->actions().size(); ++index) {
            QMenu* menu = bar->actions().at(index)->menu();
            if (!menu) continue;
            clickMenu(index);
            ASSERT_TRUE(passUntil([&] { return menu->isVisible(); }));
            passFor(100);
            std::string name = "menu" + std::to_string(index) + "-" + std::to_string(zoom) + "x";
            EXPECT_EQ(cutMenuTexts(*menu), std::vector<std::string>{}) << name;
            shoot(*menu, name);
            for (QAction* item : menu->actions()) {
                QMenu* sub = item->menu();
                if (!sub || !item->isVisible()) continue;
                tool({"xdotool", "mousemove", "--sync",
                      std::to_string(menu->mapToGlobal(menu->actionGeometry(item).center()).x()),
                      std::to_string(menu->mapToGlobal(menu->actionGeometry(item).center()).y())});
                ASSERT_TRUE(passUntil([&] { return sub->isVisible(); })) << name;
                passFor(100);
                std::string subName = name + "-" + shownText(*item).left(5).toStdString();
                EXPECT_EQ(cutMenuTexts(*sub), std::vector<std::string>{}) << subName;
                shoot(*sub, subName);
            }
            key("Escape");
            if (QApplication::activePopupWidget()) key("Escape");
            ASSERT_TRUE(passUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
        }
    }
    void checkDialog(ModelDialog& dialog, const std::string& name, int zoom) {
        dialog.show();
        ASSERT_TRUE(passUntil([&] { return dialog.isVisible(); }));
        passFor(100);
        // The templates' 8-point font at 96 dpi is 11 px at zoom 1.
        EXPECT_EQ(dialog.font().pixelSize(), 11 * zoom) << name;
        EXPECT_EQ(cutDialogTexts(dialog), std::vector<std::string>{}) << name << " " << zoom;
        shoot(dialog, name + "-" + std::to_string(zoom) + "x");
        dialog.done(QDialog::Rejected);
    }
    void checkDialogs(int zoom) {
        Translator& texts = theSystem().translator;
        state().infoHead = &texts.translate("[txt_info_gamerules_head]");
        state().infoBody = &texts.translate("[txt_info_gamerules_body]");
        {
            InfoBox box(*loadDialogTemplate(InfoBox::kResourceId), &window(), texts, state());
            checkDialog(box, "info", zoom);
        }
        state().infoHead = state().infoBody = nullptr;
        {
            ScorePrompt prompt(*loadDialogTemplate(ScorePrompt::kResourceId), &window(), texts,
                               state());
            checkDialog(prompt, "score-prompt", zoom);
        }
        {
            RegistrationDialog registration(*loadDialogTemplate(RegistrationDialog::kResourceId),
                                            &window(), texts, state(), application_->online(),
                                            settings_);
            checkDialog(registration, "registration", zoom);
        }
        {
            SendGameDialog send(*loadDialogTemplate(SendGameDialog::kResourceId), &window(), texts,
                                application_->online());
            checkDialog(send, "send-game", zoom);
        }
        checkQuestion(zoom);
    }
    // A question over the window, read while it runs and closed.
    void checkQuestion(int zoom) {
        Translator& texts = theSystem().translator;
        bool seen = false;
        QTimer::singleShot(300, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seen = true;
            // The toolkit's font at 9 points on this display, zoomed.
            EXPECT_EQ(box->font().pointSizeF(), 9.0 * zoom);
            EXPECT_EQ(cutDialogTexts(*box), std::vector<std::string>{}) << "question " << zoom;
            shoot(*box, "question-" + std::to_string(zoom) + "x");
            box->button(QMessageBox::No)->click();
        });
        // Send one more game? (after a game was sent to a friend)
        auto answer = runMessageBox(&window(), fromWindows1252(texts.translate("[sent_head]")),
                                    fromWindows1252(texts.translate("[sent_body]")),
                                    QMessageBox::Yes | QMessageBox::No, &texts);
        EXPECT_TRUE(seen);
        EXPECT_EQ(answer, QMessageBox::No);
    }
};

TEST_P(ReadableTest, EveryMenuDialogAndQuestionIsReadableAtEveryZoom) {
    window().setPendingCommand(GetParam());
    passFor(200);
    for (int zoom = 1; zoom <= 4; ++zoom) {
        chooseZoom(zoom);
        checkMenus(zoom);
        checkDialogs(zoom);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ReadableTest,
                         ::testing::Values(command::kLanguageSwedish, command::kLanguageEnglish),
                         [](const auto& info) {
                             return std::string(
                                 info.param == command::kLanguageSwedish ? "Swedish" : "English");
                         });

}  // namespace
}  // namespace quenby::testing
