/*
 * Builds the dialog that asks for a destination folder and carries out the copy or move once OK is
 * pressed. The kind picks the texts, the operation and the progress window; the rest is common to
 * both. The source is the main window's selected file, the destination the folder selected in the
 * dialog's tree. The operation runs off the UI thread, and its outcome comes back through a shared
 * result that is read only if the operation has ended.
 */
#include "forms/transfer.h"

#include "controls/filelist.h"
#include "controls/foldertree.h"
#include "controls/pathtext.h"
#include "fileops/fileops.h"
#include "forms/commands.h"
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

namespace transfer {

namespace {

// Holds what differs between the two dialogs; the places of the buttons and the tree are the same
// for both and stand in build.
struct Texts {
    const char* formName;
    QString caption;
    QSize client;
    QPoint promptPos;
    QString idle;
    QString busy;
    QString ok, cancel, tree; // what the buttons and the tree are for
};

Texts textsOf(Kind kind) {
    if (kind == Kind::Copy)
        return {"CopyForm",
                QStringLiteral("Копировать файл"),
                QSize(380, 261),
                QPoint(64, 13),
                QStringLiteral("Выберите папку для копирования"),
                QStringLiteral("Идет копирование..."),
                QStringLiteral("Скопировать файл в выбранную папку"),
                QStringLiteral("Закрыть окно, ничего не копируя"),
                QStringLiteral("Папка, в которую будет скопирован файл")};
    return {"MoveForm",
            QStringLiteral("Переместить файл"),
            QSize(382, 262),
            QPoint(64, 14),
            QStringLiteral("Выберите папку для перемещения"),
            QStringLiteral("Идет перемещение..."),
            QStringLiteral("Переместить файл в выбранную папку"),
            QStringLiteral("Закрыть окно, ничего не перемещая"),
            QStringLiteral("Папка, в которую будет перемещён файл")};
}

} // namespace

Controls build(QWidget* dialog, Kind kind) {
    const Texts t = textsOf(kind);
    dialog->setObjectName(QString::fromLatin1(t.formName));
    dialog->setWindowTitle(t.caption);
    dialog->setWindowIcon(look::programIcon());
    look::applyFrame(dialog, {look::Frame::Dialog, t.client, true, false, Qt::black, {}});
    Controls c;
    c.background = kit::background(dialog);
    c.prompt = kit::label(dialog, t.promptPos, t.idle, look::TextStyle::Prompt);
    c.ok = kit::button(dialog, {304, 184, 73, 22}, QStringLiteral("Ok"));
    c.cancel = kit::button(dialog, {304, 212, 73, 22}, QStringLiteral("Отмена"));
    // The dialog is the tree's parent and deletes it; the returned Controls holds bare pointers
    // and owns nothing.
    c.tree = new FolderTree(dialog);
    c.tree->setGeometry(48, 40, 249, 193);
    c.tree->setWatching(false);
    attachItemCommands(dialog, nullptr, {c.tree});
    look::apply(c.tree, look::TextStyle::SystemText);
    kit::describe(dialog, {}, t.idle);
    kit::describe(c.ok, {}, t.ok);
    kit::describe(c.cancel, {}, t.cancel);
    kit::describe(c.tree, QStringLiteral("Дерево папок"), t.tree);
    return c;
}

// Goes from busy to idle in one call, returning only when the operation has ended or its wait was
// given up. A failure leaves as an exception, so the caller has to be ready to catch it.
void runOk(QWidget* dialog, const Controls& c, Kind kind) {
    TKorvane* main = windows().Korvane;
    FileList* files = main->Files;
    // With no file selected nothing is done, and the dialog stays open as it was.
    if (files->selectedIndex() == -1) return;
    const Texts t = textsOf(kind);

    c.prompt->setText(QString(30, QLatin1Char(' ')));
    // repaint() draws at once; the UI thread does not return to the event loop between these
    // steps, so an update() would not show each of them.
    c.prompt->repaint();
    c.prompt->setText(t.busy);
    c.prompt->repaint();
    // Esc is still handled during the wait, so events are too; disabled buttons keep a second OK
    // from starting another run meanwhile.
    c.ok->setEnabled(false);
    c.cancel->setEnabled(false);
    c.tree->hide();
    dialog->repaint();

    // Paths are read from the widgets here, on the UI thread, and the job gets only copies of
    // them.
    const QByteArray folder = c.tree->selectedFolderPath();
    const std::string name =
        fileops::fileName(files->itemPath(files->selectedIndex()).toStdString());
    const std::string dest = fileops::destinationPath(folder.toStdString(), name);
    const std::string source = files->itemPath(files->selectedIndex()).toStdString();
    // Shared, and captured by value below, because a job left behind after Esc may write its
    // result when this function has long returned.
    const auto result = std::make_shared<fileops::Result>();
    const progress::End end =
        progress::runShown(kind == Kind::Copy ? progress::copyWindow() : progress::moveWindow(),
                           dialog, folder, dialogOptions(), [=](const fileops::Options& options) {
                               // A link selected in the list stands for the file it points to.
                               *result = kind == Kind::Copy ? fileops::copy(source, dest, options,
                                                                            fileops::Link::Target)
                                                            : fileops::move(source, dest, options);
                           });

    c.prompt->setText(t.idle);
    c.prompt->repaint();
    c.ok->setEnabled(true);
    c.cancel->setEnabled(true);
    c.tree->show();
    dialog->repaint();
    dialog->hide();
    // Done after every run, even a stopped or failed one, since it comes before the outcome is
    // looked at.
    if (kind == Kind::Move) main->setActionsEnabled(false);

    // Stopped by the user: nothing happened, and that needs no telling; nor
    // does an operation left to end by itself, which publishes nothing then.
    if (end == progress::End::Left) return;
    // ECANCELED is silent only together with Stopped: if Esc was pressed but the operation had
    // already failed with, say, ENOSPC, that failure is still reported.
    if (!*result && !(end == progress::End::Stopped && result->error == ECANCELED)) {
        // A place without a file-system path ("Компьютер") is no folder to put a file in.
        const int error = folder.startsWith('/') ? result->error : ENOTDIR;
        const QByteArray n = QByteArray::fromStdString(name);
        const QString text = kind == Kind::Copy ? failures::copyText(n, folder, error)
                                                : failures::moveText(n, folder, error);
        // Thrown last, when the dialog is already idle and hidden, so a failure leaves it ready
        // for the next use.
        throw std::runtime_error(text.toStdString());
    }
}

} // namespace transfer

} // namespace forms
