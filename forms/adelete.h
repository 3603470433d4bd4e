#pragma once
#include <QWidget>

namespace controls {
class Animation;
class Label;
class ProgressBar;
} // namespace controls

namespace forms {

class TDel_A : public QWidget {
    Q_OBJECT
public:
    explicit TDel_A(QWidget* parent = nullptr);

    controls::Label* Label1;
    controls::Animation* DelAn;
    controls::Label* Label2; // how far a long removal has got
    controls::ProgressBar* DelBar;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace forms
