#include "forms/adelete.h"

#include "forms/progress.h"

#include <QCloseEvent>

namespace forms {

using namespace controls;

TDel_A::TDel_A(QWidget* parent) : QWidget(parent) {
    progress::build(this,
                    {"Del_A", QStringLiteral("Удаление"), QSize(358, 104),
                     QStringLiteral("Идет удаление..."), QPoint(32, 14), QPoint(30, 28),
                     look::Clip::DeleteFile, 24, QStringLiteral("Удаление файла")},
                    Label1, DelAn);
    progress::buildFigures(this, QStringLiteral("Ход удаления"), Label2, DelBar);
}

// The user cannot close a progress window; it goes when the operation ends.
void TDel_A::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace forms
