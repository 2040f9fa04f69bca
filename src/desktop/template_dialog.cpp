/*
 * Builds a fixed-size modal dialog out of a parsed template. The constructor zooms the template's
 * font by the owner's scale, measures it into base units, then makes a child widget per control,
 * placed by toPixels, so font and layout grow together. Callers then look widgets up by id. Moving
 * or closing the dialog reaches back to the owner window, if there is one.
 */
#include "desktop/template_dialog.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>

#include "platform/resources.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/zoomed_widgets.h"

namespace quenby {

namespace {
// Multiplies and divides with rounding, as dialog units are converted.
int mulDiv(int value, int numerator, int denominator) {
    // Halves round away from zero: 50 units at a base width of 7 give 50 * 7 / 4 = 87.5, so 88
    // pixels.
    return int(std::lround(double(value) * numerator / denominator));
}
}  // namespace

TemplateDialog::TemplateDialog(const DialogTemplate& layout, MainWindow* owner)
    : QDialog(owner), owner_(owner) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    // CustomizeWindowHint drops the default title bar buttons, so without a system menu no close
    // button is asked for.
    if (layout.systemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setModal(true);
    // At the scale the owner shows the game, so the dialog is as readable.
    QFont font = zoomedFont(templateFont(layout), ownersScale(owner));
    setFont(font);
    // Must precede the loop: makeControl places each widget through toPixels, which reads base_.
    base_ = baseUnits(font);
    for (const ControlTemplate& control : layout.controls) {
        // With a repeated id control() finds the later widget; the earlier one stays a child of
        // the dialog.
        if (QWidget* widget = makeControl(control)) controls_[control.id] = widget;
    }
    setFixedSize(toPixels(0, 0, layout.width, layout.height).size());
}

QFont TemplateDialog::templateFont(const DialogTemplate& layout) {
    QFont font(fromWindows1252(layout.fontFamily));
    font.setStyleHint(QFont::SansSerif);
    // Set in pixels, so the screen's own dpi has no say: 9 points give 9 * 96 / 72 = 12.
    font.setPixelSize(mulDiv(layout.fontPoints, 96, 72));
    return font;
}

QSize TemplateDialog::baseUnits(const QFont& font) {
    QFontMetrics metrics(font);
    int alphabet =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // 52 letters over 26 is twice the average width, and adding 1 before halving rounds it: 400
    // pixels give 15, then 16 / 2 = 8.
    return QSize((alphabet / 26 + 1) / 2, metrics.height());
}

QRect TemplateDialog::toPixels(int x, int y, int width, int height) const {
    return QRect(mulDiv(x, base_.width(), 4), mulDiv(y, base_.height(), 8),
                 mulDiv(width, base_.width(), 4), mulDiv(height, base_.height(), 8));
}

QWidget* TemplateDialog::control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QWidget* TemplateDialog::makeControl(const ControlTemplate& control) {
    QString text = fromWindows1252(control.text);
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
            auto* button = new QPushButton(text, this);
            button->setDefault(control.kind == ControlKind::DefaultPushButton);
            // Qt makes push buttons in a dialog auto-default, so a focused one would take over
            // Enter; this leaves Enter to the template's default button.
            button->setAutoDefault(false);
            widget = button;
            break;
        }
        case ControlKind::Edit:
            if (control.multiLine) {
                auto* edit = new QPlainTextEdit(text, this);
                edit->setReadOnly(control.readOnly);
                edit->setVerticalScrollBarPolicy(control.verticalScroll ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAlwaysOff);
                edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                if (!control.border) edit->setFrameShape(QFrame::NoFrame);
                if (control.readOnly) edit->setFocusPolicy(Qt::ClickFocus);
                widget = edit;
            } else {
                auto* edit = new QLineEdit(text, this);
                edit->setReadOnly(control.readOnly);
                edit->setFrame(control.border);
                if (control.password) edit->setEchoMode(QLineEdit::Password);
                widget = edit;
            }
            break;
        case ControlKind::Static: {
            auto* label = new QLabel(text, this);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = label;
            break;
        }
        case ControlKind::GroupBox:
            widget = new QGroupBox(text, this);
            break;
    }
    // Group boxes are siblings of the controls they frame, so every position counts from the
    // dialog's corner.
    widget->setGeometry(toPixels(control.x, control.y, control.width, control.height));
    return widget;
}

void TemplateDialog::moveEvent(QMoveEvent* event) {
    if (owner_) owner_->present();
    QDialog::moveEvent(event);
}

void TemplateDialog::done(int result) {
    // The base call hides the dialog first; while shown, it is modal and blocks the owner's input.
    QDialog::done(result);
    if (owner_) owner_->activateWindow();
}

std::optional<DialogTemplate> loadDialogTemplate(int resourceId) {
    auto bytes = moduleResources().find(ResourceType::Dialog, resourceId);
    return bytes ? parseDialog(*bytes) : std::nullopt;
}

}  // namespace quenby
