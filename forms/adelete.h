#pragma once
#include <QWidget>

class Animation;
class Label;

class TDel_A : public QWidget {
    Q_OBJECT
public:
    explicit TDel_A(QWidget* parent = nullptr);

    Label* Label1;
    Animation* DelAn;

protected:
    void closeEvent(QCloseEvent* event) override;
};
