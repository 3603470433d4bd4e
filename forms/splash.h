#pragma once
#include <QWidget>
#include <cstdint>

class Label;
class QLabel;
class QTimer;

namespace forms {

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    Label* Label1;
    Label* Label2;
    QLabel* Image1;
    QTimer* STimer;

    void FormCreate();
    void STimerTimer();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The splash countdown (ticks left before the main window is shown).
extern std::int32_t SplashCountdown;

} // namespace forms
