#include "forms/acopy.h"

#include "forms/progress.h"

#include <QCloseEvent>

namespace forms {

using namespace controls;

TCopy_A::TCopy_A(QWidget* parent) : QWidget(parent) {
    progress::build(this,
                    {"Copy_A", QStringLiteral("Копирование"), QSize(302, 98),
                     QStringLiteral("Идет копирование..."), QPoint(16, 8), QPoint(16, 24),
                     look::Clip::CopyFile, 20, QStringLiteral("Копирование файла")},
                    Label1, CopyAn);
    progress::buildFigures(this, QStringLiteral("Ход копирования"), Label2, CopyBar);
}

// The user cannot close a progress window; it goes when the operation ends.
void TCopy_A::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace forms
