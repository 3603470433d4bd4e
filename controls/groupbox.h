#pragma once
#include <QGroupBox>

namespace controls {

// A group box that takes its caption when it is first shown: a caption is
// measured as soon as it is set, and measuring loads the fonts, which making
// the windows does without.
class GroupBox : public QGroupBox {
    Q_OBJECT
public:
    GroupBox(const QString& caption, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString caption_;
};

} // namespace controls
