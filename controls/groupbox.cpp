/*
 * The stored caption is emptied as it becomes the title, so later shows leave the title alone.
 */
#include "controls/groupbox.h"

#include <utility>

namespace controls {

GroupBox::GroupBox(const QString& caption, QWidget* parent)
    : QGroupBox(parent), caption_(caption) {}

void GroupBox::showEvent(QShowEvent* event) {
    if (!caption_.isEmpty()) setTitle(std::exchange(caption_, QString()));
    QGroupBox::showEvent(event);
}

} // namespace controls
