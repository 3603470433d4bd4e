#pragma once
#include <QWidget>

class Animation;
class Label;
class ProgressBar;

namespace forms {

class TDel_A : public QWidget {
    Q_OBJECT
public:
    explicit TDel_A(QWidget* parent = nullptr);

    Label* Label1;
    Animation* DelAn;
    Label* Label2; // how far a long removal has got
    ProgressBar* DelBar;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace forms
