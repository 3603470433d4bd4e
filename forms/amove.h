#pragma once
#include <QWidget>

class Animation;
class Label;

class TMove_A : public QWidget {
    Q_OBJECT
public:
    explicit TMove_A(QWidget* parent = nullptr);

    Label* Label1;
    Animation* MoveAn;

protected:
    void closeEvent(QCloseEvent* event) override;
};
