#pragma once
#include <QColor>
#include <QFont>

class QWidget;

namespace look {

enum class TextStyle {
    Body,       // buttons, radio buttons, check boxes, progress and countdown texts
    Prompt,     // dialog prompts, the main window's rights line
    Clock,      // the main window's clock
    Question,   // the quit question
    Trademark,  // the "®" after the main title
    MainTitle,  // the main window's title
    BigTitle,   // splash and About titles
    ListText,   // the main folder tree: black on white
    SystemText, // file list, selector, the dialogs' trees: system colours
};

// Character height in pixels of a style.
int pixelHeight(TextStyle style);
QFont font(TextStyle style);
// Applies the style's font and text colour to a widget.
void apply(QWidget* widget, TextStyle style);

// Maps the design's families to installed ones that carry Cyrillic, selects
// the classic look and Qt's Russian texts. Call once after the application
// object exists.
void installLook();

} // namespace look
