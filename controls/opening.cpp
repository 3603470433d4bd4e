/*
 * Takes a file from the user's request to a started program. openFile examines it in a job: a
 * document is opened within that same job, while something runnable leads to the question in
 * askRun and from there to runOrFail or openAsDocument. Both ways of opening a document end in
 * settle, which turns to chooseApplication when there is no application and throws for any other
 * failure. Each shell::runJob call takes two functions, one doing the work and one receiving its
 * result, and both hold copies of what they need because the caller has returned by then.
 */
#include "controls/opening.h"
#include "controls/appchooser.h"
#include "shell/failures.h"
#include "shell/jobs.h"
#include "shell/launch.h"
#include "shell/paths.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <stdexcept>

namespace controls {

namespace {

// Whatever the job's answer meets: the error box, or for a file without an
// application, the chooser.
void settle(const QByteArray& path, const shell::LaunchOutcome& outcome, QWidget* parent) {
    if (outcome) return;
    // Tested before the throw, because this too is a failed outcome; its message becomes the
    // chooser's prompt instead of an error.
    if (outcome.noApplication) {
        chooseApplication(path, parent, outcome.message);
        return;
    }
    // The throw is the way to the error box: settle shows no message itself, so the exception must
    // not be swallowed by a caller.
    throw std::runtime_error(outcome.message.toStdString());
}

// Gives a job an object to belong to even without a widget. A QPointer whose widget has been
// deleted converts to null and so ends up with qApp as well.
QObject* contextOf(QWidget* parent) {
    return parent ? static_cast<QObject*>(parent) : qApp;
}

// Only the message of the outcome is kept, and an empty one counts as success. noApplication is
// not looked at, so this path never brings up the chooser.
void runOrFail(const QByteArray& path, QWidget* parent) {
    shell::runJob(
        path, contextOf(parent), [path] { return shell::run(path).message; },
        [](const QString& failure) {
            if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
        });
}

void openAsDocument(const QByteArray& path, QWidget* parent) {
    // The widget may be deleted before the answer is handled; the QPointer then reads as null,
    // where a plain pointer would dangle.
    QPointer<QWidget> guard(parent);
    shell::runJob(
        path, contextOf(parent), [path] { return shell::openWithDefault(path); },
        [path, guard](const shell::LaunchOutcome& outcome) { settle(path, outcome, guard); });
}

enum class Answer { Run, Open, Cancel };

// "Запустить «name»?"; a launcher that may not run is said so, and only
// opened. Cancel is the default: a second Enter must not start a program.
Answer askRun(const QByteArray& path, const shell::Runnable& what, QWidget* parent) {
    const QByteArray name = shell::fileName(path);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Тарвидон"),
                    QStringLiteral("Запустить «%1»?").arg(shell::decodeName(name)),
                    QMessageBox::NoButton,
                    parent ? parent->window() : QApplication::activeWindow());
    // The box owns its buttons, so these pointers are good for comparing with clickedButton() as
    // long as `box` lives.
    QPushButton* run = box.addButton(QStringLiteral("Запустить"), QMessageBox::AcceptRole);
    QPushButton* open = box.addButton(QStringLiteral("Открыть"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    if (!what.allowed) {
        run->setEnabled(false);
        box.setInformativeText(QStringLiteral("Файл запуска не помечен как исполняемый: "
                                              "запустить его можно, сделав его исполняемым."));
    }
    box.setDefaultButton(cancel);
    // Escape or closing the box counts as pressing this button, so both end in Answer::Cancel.
    box.setEscapeButton(cancel);
    box.exec();
    // `allowed` is tested besides the disabled button, so Run cannot be returned for a launcher
    // that may not run.
    if (box.clickedButton() == run && what.allowed) return Answer::Run;
    if (box.clickedButton() == open) return Answer::Open;
    return Answer::Cancel;
}

// Carries the result of openFile's job to its answer. `opened` is filled in only when the kind is
// Runnable::No; otherwise it keeps its default and says nothing about the file.
struct Plan {
    shell::Runnable runnable;
    shell::LaunchOutcome opened; // of a document, opened at once
};

} // namespace

void openFile(const QByteArray& path, QWidget* parent) {
    QPointer<QWidget> guard(parent);
    shell::runJob(
        path, contextOf(parent),
        [path] {
            Plan plan;
            plan.runnable = shell::runnable(path);
            // A document is opened here, in the same job, so it needs no second one. Anything else
            // must wait for the user's answer, and nothing is started yet.
            if (plan.runnable.kind == shell::Runnable::No)
                plan.opened = shell::openWithDefault(path);
            return plan;
        },
        [path, guard](const Plan& plan) {
            if (plan.runnable.kind == shell::Runnable::No) {
                settle(path, plan.opened, guard);
                return;
            }
            // The question runs a loop of its own: not inside the job's answer,
            // whose watcher that loop may take away.
            QMetaObject::invokeMethod(
                contextOf(guard),
                [path, guard, what = plan.runnable] {
                    // The guard is read again after the question: if the widget was deleted while
                    // the box was open, null is passed on and the next job belongs to qApp.
                    switch (askRun(path, what, guard)) {
                    case Answer::Run:
                        runOrFail(path, guard);
                        break;
                    case Answer::Open:
                        openAsDocument(path, guard);
                        break;
                    case Answer::Cancel:
                        break;
                    }
                },
                Qt::QueuedConnection);
        });
}

// Belongs to qApp, so it depends on no window. Every failure message is thrown, and the chooser is
// not offered again.
void openWith(const QByteArray& path, const QByteArray& appId) {
    shell::runJob(
        path, qApp, [path, appId] { return shell::openWith(path, appId).message; },
        [](const QString& failure) {
            if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
        });
}

void chooseApplication(const QByteArray& path, QWidget* parent, const QString& why) {
    auto* chooser = new AppChooser(path, why, parent ? parent->window() : nullptr);
    // The chooser is shown without waiting, so the choice arrives by this signal after the
    // function has returned. With qApp as the receiver, the connection does not depend on
    // `parent`.
    QObject::connect(chooser, &AppChooser::chosen, qApp,
                     [path](const QByteArray& appId, bool remember, const QString& contentType) {
                         shell::runJob(
                             path, qApp,
                             [path, appId, remember, contentType] {
                                 // Failing to remember the application does not stop the opening.
                                 // That failure is reported only if the file did open; otherwise
                                 // the opening's own message takes its place.
                                 QString failure;
                                 if (remember &&
                                     !shell::setDefaultApp(appId, contentType).isEmpty())
                                     failure = shell::failureText(shell::Failed::RememberApp);
                                 const shell::LaunchOutcome opened = shell::openWith(path, appId);
                                 return opened ? failure : opened.message;
                             },
                             [](const QString& failure) {
                                 if (!failure.isEmpty())
                                     throw std::runtime_error(failure.toStdString());
                             });
                     });
    chooser->show();
    chooser->raise();
    chooser->activateWindow();
}

QIcon appIcon(const shell::App& app) {
    if (app.icon.isEmpty()) return {};
    // An absolute path is loaded as an image file; anything else, such as "text-editor", is looked
    // up as a name in the icon theme.
    if (app.icon.startsWith(u'/')) return QIcon(app.icon);
    return QIcon::fromTheme(app.icon);
}

} // namespace controls
