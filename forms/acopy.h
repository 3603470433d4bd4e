#pragma once
#include <QWidget>

namespace controls {
class Animation;
class Label;
class ProgressBar;
} // namespace controls

namespace forms {

class TCopy_A : public QWidget {
    Q_OBJECT
public:
    explicit TCopy_A(QWidget* parent = nullptr);

    controls::Label* Label1;
    controls::Animation* CopyAn;
    controls::Label* Label2; // how far the operation has got
    controls::ProgressBar* CopyBar;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace forms
