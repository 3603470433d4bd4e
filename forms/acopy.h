#pragma once
#include <QWidget>

class Animation;
class Label;

class TCopy_A : public QWidget {
    Q_OBJECT
public:
    explicit TCopy_A(QWidget* parent = nullptr);

    Label* Label1;
    Animation* CopyAn;

protected:
    void closeEvent(QCloseEvent* event) override;
};
