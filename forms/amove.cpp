#include "forms/amove.h"

#include "forms/progress.h"

#include <QCloseEvent>

namespace forms {

using namespace controls;

TMove_A::TMove_A(QWidget* parent) : QWidget(parent) {
    progress::build(this,
                    {"Move_A", QStringLiteral("Перемещение"), QSize(303, 98),
                     QStringLiteral("Идет перемещение..."), QPoint(16, 8), QPoint(16, 24),
                     look::Clip::CopyFiles, 31, QStringLiteral("Перемещение файла")},
                    Label1, MoveAn);
    progress::buildFigures(this, QStringLiteral("Ход перемещения"), Label2, MoveBar);
}

// The user cannot close a progress window; it goes when the operation ends.
void TMove_A::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace forms
