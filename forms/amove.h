#pragma once
#include <QWidget>

class Animation;
class Label;
class ProgressBar;

namespace forms {

class TMove_A : public QWidget {
    Q_OBJECT
public:
    explicit TMove_A(QWidget* parent = nullptr);

    Label* Label1;
    Animation* MoveAn;
    Label* Label2; // how far the operation has got
    ProgressBar* MoveBar;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace forms
