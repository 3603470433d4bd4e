#pragma once
// Opening a file with the default application for its type or with one the
// user chose, and running a program, a script or a desktop launcher, all
// from the path's own bytes, so that a name that is not UTF-8 opens too.
// Each looks at the file or starts a process: off the UI thread.
#include <QByteArray>
#include <QString>

namespace shell {

struct LaunchOutcome {
    QString message;            // empty when the application was started
    bool noApplication = false; // nothing is registered for the file's type
    explicit operator bool() const { return message.isEmpty(); }
};

// Finds the file's content type and its default application and starts it
// on the file. The message names the file and says why it did not open:
// «Не удалось открыть «Отчёт.txt»: нет программы для файлов этого типа».
LaunchOutcome openWithDefault(const QByteArray& path);

// Starts the application of desktop entry `appId` ("org.example.Editor.desktop")
// on the file.
LaunchOutcome openWith(const QByteArray& path, const QByteArray& appId);

// What opening the file would run rather than show: an executable program
// or script (its first bytes say ELF or "#!"), or a desktop launcher (a
// .desktop file of an application), which may run only when it is
// executable or marked trusted, as desktops have it.
struct Runnable {
    enum Kind { No, Program, Launcher };
    Kind kind = No;
    bool allowed = true; // a launcher neither executable nor trusted: false
};
Runnable runnable(const QByteArray& path);

// Runs a program or script in its own folder, or the application a launcher
// describes (through GIO's desktop entries).
LaunchOutcome run(const QByteArray& path);

} // namespace shell
