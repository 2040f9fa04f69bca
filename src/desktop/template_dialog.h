#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QSize>
#include <map>
#include <optional>

#include "ui/dialog_template.h"

namespace quenby {

class MainWindow;

// A modal dialog laid out from its template: dialog units are turned into
// pixels with the base units of the template's font, so every control sits
// where the template puts it. Moving the dialog has the owner present the
// game picture again.
class TemplateDialog : public QDialog {
public:
    TemplateDialog(const DialogTemplate& layout, MainWindow* owner);

    QWidget* control(int id) const;
    template <typename T>
    T* controlAs(int id) const {
        return dynamic_cast<T*>(control(id));
    }

    // The font of a template: its family at its point size on a 96-dpi
    // display, with a sans-serif fallback.
    static QFont templateFont(const DialogTemplate& layout);
    // Average character width and height of the font, as dialog base units.
    static QSize baseUnits(const QFont& font);
    QRect toPixels(int x, int y, int width, int height) const;

    // Closing gives the focus back to the owner, as an owned window does.
    void done(int result) override;

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    QWidget* makeControl(const ControlTemplate& control);

    MainWindow* owner_;
    QSize base_;
    std::map<int, QWidget*> controls_;
};

// The template of a dialog resource, none when it is missing or malformed.
std::optional<DialogTemplate> loadDialogTemplate(int resourceId);

}  // namespace quenby
