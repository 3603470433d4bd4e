#include "look/styles.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>

namespace look {

namespace {
const char* const kBodyDesign = "MS Sans Serif";
const char* const kTitleDesign = "Arial";

// Free families that carry Cyrillic, in the order they are tried. Qt picks
// the first installed one itself, without listing every font.
QStringList freeFamilies() {
    return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
}
} // namespace

int pixelHeight(TextStyle style) {
    switch (style) {
    case TextStyle::Body:
    case TextStyle::ListText:
    case TextStyle::SystemText:
        return 11;
    case TextStyle::Prompt:
        return 13;
    case TextStyle::Clock:
    case TextStyle::Question:
        return 19;
    case TextStyle::Trademark:
        return 16;
    case TextStyle::MainTitle:
        return 32;
    case TextStyle::BigTitle:
        return 37;
    }
    return 11;
}

QFont font(TextStyle style) {
    QFont f(QString::fromLatin1(style == TextStyle::BigTitle ? kTitleDesign : kBodyDesign));
    f.setPixelSize(pixelHeight(style));
    return f;
}

void apply(QWidget* widget, TextStyle style) {
    widget->setFont(font(style));
    QPalette pal = widget->palette();
    switch (style) {
    case TextStyle::ListText:
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        pal.setColor(QPalette::WindowText, Qt::black);
        break;
    case TextStyle::SystemText:
        pal = QApplication::style()->standardPalette();
        break;
    default:
        pal.setColor(QPalette::WindowText, Qt::white);
        pal.setColor(QPalette::ButtonText, Qt::white);
        // Text stays dark: it draws the marks inside white check and radio boxes.
        break;
    }
    widget->setPalette(pal);
}

void installLook() {
    QFont::insertSubstitutions(QString::fromLatin1(kBodyDesign), freeFamilies());
    QFont::insertSubstitutions(QString::fromLatin1(kTitleDesign), freeFamilies());
    if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
        QApplication::setStyle(classic); // the application takes ownership
        QApplication::setPalette(classic->standardPalette());
    }
    QFont body = font(TextStyle::Body);
    QApplication::setFont(body);

    // Qt's own buttons (the error box's OK) in Russian.
    auto* qt = new QTranslator(qApp); // owned by the application
    if (qt->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qt"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}

} // namespace look
