#pragma once
#include <QWidget>
#include <cstdint>

class QLabel;
class QTimer;

namespace controls {
class Label;
} // namespace controls

namespace forms {

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

    QWidget* BKGRNDImage;
    controls::Label* Label1;
    controls::Label* Label2;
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
