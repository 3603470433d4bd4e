#pragma once
#include <QWidget>
#include <cstdint>

class FlatButton;
class Label;
class QTimer;

namespace forms {

class TQuitForm : public QWidget {
    Q_OBJECT
public:
    explicit TQuitForm(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    Label* Label1;
    FlatButton* YesQ;
    FlatButton* NoQ;
    Label* QLab;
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
