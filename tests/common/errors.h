#pragma once
// The application object of widget tests that raise errors from handlers:
// what the program's event loop would show in its error box is kept in
// errors() instead.
#include <QApplication>
#include <QStringList>

#include <exception>

namespace fx {

class CatchingApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            m_errors.append(QString::fromUtf8(e.what()));
        }
        return false;
    }
    static QStringList& errors() { return static_cast<CatchingApp*>(qApp)->m_errors; }

private:
    QStringList m_errors;
};

} // namespace fx
