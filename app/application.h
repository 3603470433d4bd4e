#pragma once
#include <QApplication>

namespace app {

// The application object: catches an error escaping any handler, shows it in
// the error box and lets the event loop go on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The error box's text: the error's text with a full stop, unless it is empty
// or its last character's code is not above that of ".".
QString errorBoxText(const QString& error);

// Shows the modal error box (stop icon, caption "Тарвидон").
void showErrorBox(const QString& error);

} // namespace app
