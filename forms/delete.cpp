/*
 * Asks whether to delete one file and carries the deletion out. The opener sets path and the
 * question text; Yes runs fileops::remove through progress::runShown and No just hides the window.
 * The same window serves each question, so both buttons are enabled again before it hides.
 */
#include "forms/delete.h"

#include "controls/filelist.h"
#include "controls/pathtext.h"
#include "fileops/fileops.h"
#include "forms/formkit.h"
#include "forms/formset.h"
#include "forms/main.h"
#include "forms/operations.h"
#include "forms/progress.h"
#include "look/pictures.h"

#include <cerrno>
#include <memory>
#include <stdexcept>

namespace forms {

using namespace controls;

TDelForm::TDelForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DelForm"));
    setWindowTitle(QStringLiteral("Удаление файла"));
    setWindowIcon(look::programIcon());
    look::applyFrame(this, {look::Frame::Dialog, QSize(377, 138), true, false, Qt::black, {}});
    BKGRNDImage = kit::background(this);
    lblD = kit::label(this, {8, 8}, QStringLiteral("lblD"), look::TextStyle::Prompt);
    lblD->setWordWrap(true);
    YesD = kit::button(this, {104, 96, 73, 22}, QStringLiteral("Да"));
    NoD = kit::button(this, {184, 96, 73, 22}, QStringLiteral("Нет"));
    kit::describe(YesD, {}, QStringLiteral("Удалить файл"));
    kit::describe(NoD, {}, QStringLiteral("Закрыть окно, ничего не удаляя"));
    connect(YesD, &FlatButton::clicked, this, &TDelForm::YesDClick);
    connect(NoD, &FlatButton::clicked, this, &TDelForm::NoDClick);
}

void TDelForm::YesDClick() {
    lblD->setText(QStringLiteral("Удаление файла..."));
    // Painted at once, since the deletion starts inside this same handler, before control returns
    // to the event loop.
    lblD->repaint();
    YesD->setEnabled(false);
    NoD->setEnabled(false);
    repaint();
    // Del_A is not painted before the deletion, unless the disk keeps it waiting.
    const std::string target = path.toStdString();
    // Shared with the operation, which may still be running when runShown returns End::Left; a
    // plain local would be gone by then.
    const auto result = std::make_shared<fileops::Result>();
    const progress::End end = progress::runShown(
        progress::deleteWindow(), this, path, dialogOptions(),
        [target, result](const fileops::Options& options) {
            *result = fileops::remove(target, options);
        },
        progress::Painted::Later);
    YesD->setEnabled(true);
    NoD->setEnabled(true);
    repaint();
    hide();
    windows().Korvane->setActionsEnabled(false);
    // After End::Left the operation may still be writing the result, so the test on end comes
    // first and keeps it unread. A stop by the user gives ECANCELED and is no failure.
    if (end != progress::End::Left && !*result && result->error != ECANCELED)
        throw std::runtime_error(failures::deleteText(path, result->error).toStdString());
}

void TDelForm::NoDClick() {
    hide();
}

} // namespace forms
