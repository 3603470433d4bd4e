#pragma once
// Opening a file with the default application for its type, from the path's
// own bytes, so that a name that is not UTF-8 opens too.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace shell {

struct LaunchOutcome {
    QString message; // empty when the application was started
    explicit operator bool() const { return message.isEmpty(); }
};

// Finds the file's content type and its default application and starts it
// on the file. The message names the file and says why it did not open:
// «Не удалось открыть «Отчёт.txt»: нет программы для файлов этого типа».
LaunchOutcome openWithDefault(const QByteArray& path);

// openWithDefault() as a job (GIO looks at the file to find its type); a
// failure is thrown on `context`'s thread as std::runtime_error with the
// message, for the error box.
void openSoon(const QByteArray& path, QObject* context);

} // namespace shell
