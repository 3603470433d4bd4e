#pragma once
// The text caret blinks after each key or click, and holds still once the
// user has left the keyboard and mouse alone for a while, as GTK's does: an
// idle program does not wake twice a second to draw it.
#include <QObject>
#include <QTimer>

namespace controls {

class CaretBlink : public QObject {
public:
    // Owned by the application; `idleMs` without input before it holds still.
    explicit CaretBlink(QObject* application, int idleMs = 10000);
    ~CaretBlink() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hold();
    int m_flashTime; // the desktop's; 0 where it does not blink at all
    QTimer m_idle;
};

} // namespace controls
