#pragma once
// Opening a file as the user asks for it (Enter, a double-click,
// "Открыть"): what would run (a program, a script, a desktop launcher) runs
// only after the question "Запустить «name»?" ("Запустить", "Открыть" as a
// document, "Отмена"); a file whose type has no application opens the
// chooser instead of the error box. What looks at the file or starts
// anything runs as a job; a failure goes to the error box.
#include "shell/apps.h"
#include <QByteArray>
#include <QIcon>

class QObject;
class QWidget;

namespace controls {

void openFile(const QByteArray& path, QWidget* parent);
// "Открыть с помощью": the file with the application of `appId`.
void openWith(const QByteArray& path, const QByteArray& appId);
// The chooser of every application ("Другая программа..."); `why`, a
// failure to open the file, leads its prompt.
void chooseApplication(const QByteArray& path, QWidget* parent, const QString& why = {});

// The application's icon from the theme or its file; empty for none.
QIcon appIcon(const shell::App& app);

} // namespace controls
