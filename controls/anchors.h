#pragma once
#include <QObject>
#include <QRect>
#include <QVector>

class QWidget;

namespace controls {

// Keeps child controls at their distances to the chosen edges of their
// window when it is resized; a control anchored to two opposite edges
// stretches. Distances are taken at the design size given.
class Anchors : public QObject {
public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    Anchors(QWidget* window, QSize designClient);

    void add(QWidget* control, int edges);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layout();

    struct Item {
        QWidget* control;
        int edges;
        QRect design;
    };
    QWidget* window_;
    QSize design_;
    QVector<Item> items_;
};

} // namespace controls
