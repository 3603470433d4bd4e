#pragma once
#include <QWidget>

class Animation;
class Label;
class ProgressBar;

namespace forms {

class TCopy_A : public QWidget {
    Q_OBJECT
public:
    explicit TCopy_A(QWidget* parent = nullptr);

    Label* Label1;
    Animation* CopyAn;
    Label* Label2; // how far the operation has got
    ProgressBar* CopyBar;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace forms
