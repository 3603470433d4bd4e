#pragma once
// What the copy-to and move-to dialogs share: the same controls and the same
// steps, with the twin's texts, operation and progress window.
#include <QString>
#include <QWidget>

namespace controls {
class FlatButton;
class Label;
class FolderTree;
} // namespace controls

namespace forms {

namespace transfer {

enum class Kind { Copy, Move };

struct Controls {
    QWidget* background = nullptr;
    controls::Label* prompt = nullptr;
    controls::FlatButton* ok = nullptr;
    controls::FlatButton* cancel = nullptr;
    controls::FolderTree* tree = nullptr;
};

// Builds the dialog's frame and controls.
Controls build(QWidget* dialog, Kind kind);

// The OK handler: busy state, the operation with its progress window, back
// to idle, hidden; a failure is reported after the last step.
void runOk(QWidget* dialog, const Controls& c, Kind kind);

} // namespace transfer

} // namespace forms
