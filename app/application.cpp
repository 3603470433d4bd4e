#include "app/application.h"

#include "forms/formkit.h"

#include <QLocale>
#include <QMessageBox>
#include <exception>

namespace app {

QString errorBoxText(const QString& error) {
    QString text = error;
    if (!text.isEmpty() && text.back().unicode() > u'.') text += QLatin1Char('.');
    return text;
}

void showErrorBox(const QString& error) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Тарвидон"), errorBoxText(error),
                    QMessageBox::Ok);
    box.exec();
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Тарвидон"));
    setApplicationVersion(QStringLiteral(TV_VERSION));
    setDesktopFileName(QStringLiteral("tarvidon"));
    // Windows are hidden and shown, never closed for good; the loop ends only
    // on a termination request.
    setQuitOnLastWindowClosed(false);
    // The interface is Russian whatever the system's language: type names
    // and Qt's own texts follow it. The clock keeps the user's time format.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    forms::kit::prepareApplication();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        showErrorBox(QString());
    }
    return false;
}

} // namespace app
