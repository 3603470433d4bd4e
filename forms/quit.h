#pragma once
#include <QWidget>
#include <cstdint>

class QTimer;

namespace controls {
class FlatButton;
class Label;
} // namespace controls

namespace forms {

class TQuitForm : public QWidget {
    Q_OBJECT
public:
    explicit TQuitForm(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    controls::Label* Label1;
    controls::FlatButton* YesQ;
    controls::FlatButton* NoQ;
    controls::Label* QLab;
    ::QTimer* QTimer;

    void YesQClick();
    void NoQClick();
    void QTimerTimer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();
};

// The quit countdown: seconds left before the program ends by itself.
extern std::int32_t QuitCountdown;

// "Автоматический выход будет произведен через N секунд"
QString quitCountdownText(std::int32_t seconds);

} // namespace forms
