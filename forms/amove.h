#pragma once
#include <QWidget>

namespace controls {
class Animation;
class Label;
class ProgressBar;
} // namespace controls

namespace forms {

class TMove_A : public QWidget {
    Q_OBJECT
public:
    explicit TMove_A(QWidget* parent = nullptr);

    controls::Label* Label1;
    controls::Animation* MoveAn;
    controls::Label* Label2; // how far the operation has got
    controls::ProgressBar* MoveBar;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace forms
