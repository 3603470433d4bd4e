#include "forms/formkit.h"
#include "fileops/fileops.h"

#include "controls/accessible.h"
#include "controls/caretblink.h"
#include "look/pictures.h"
#include "look/styles.h"

#include <QApplication>

namespace forms {

using namespace controls;

namespace kit {

void prepareApplication() {
    // The thread that runs the windows never waits on a disk.
    fileops::guardThisThread();
    // A window's own X window, asked for before its first showing (look's
    // frames), would otherwise make every control of its owner a native
    // window: each repainted and flushed on its own, the clock's every second.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    look::installLook();
    installAccessibility();
    new controls::CaretBlink(qApp); // the application owns it
}

QWidget* background(QWidget* form) {
    auto* bg = new look::BackgroundPicture(form);
    bg->setGeometry(form->rect());
    bg->lower();
    markDecorative(bg, QStringLiteral("Фоновый рисунок"));
    return bg;
}

QLabel* picture(QWidget* form, QRect geometry, const QPixmap& pixmap) {
    auto* image = new QLabel(form);
    image->setGeometry(geometry);
    image->setPixmap(pixmap);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    markDecorative(image, QStringLiteral("Эмблема Тарвидона")); // every picture is the symbol
    return image;
}

Label* label(QWidget* form, QPoint pos, const QString& text, look::TextStyle style) {
    auto* l = new Label(text, style, form);
    l->move(pos);
    return l;
}

FlatButton* button(QWidget* form, QRect geometry, const QString& caption) {
    auto* b = new FlatButton(caption, form);
    b->setGeometry(geometry);
    return b;
}

void describe(QWidget* control, const QString& name, const QString& description) {
    if (!name.isEmpty()) control->setAccessibleName(name);
    control->setAccessibleDescription(description);
}

} // namespace kit

} // namespace forms
