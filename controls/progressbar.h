#pragma once
#include <QProgressBar>

namespace controls {

// A thin flat bar in the program's look: a white 1-pixel outline on black,
// filled with white as far as the work has got. Qt's progress bar underneath
// tells screen readers its value.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace controls
