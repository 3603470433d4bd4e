#pragma once
// The folder selector: the desktop, its places and the chain down to the
// current folder, indented by depth, in system text. Its text field is made
// when it is first shown.
#include "shell/places.h"
#include <QComboBox>

namespace shell {
class VolumeWatcher;
}

namespace controls {

class FolderCombo : public QComboBox {
    Q_OBJECT
public:
    explicit FolderCombo(QWidget* parent = nullptr);

    shell::Place currentPlace() const { return m_current; }
    // Rebuilds the entries around `place` without raising placeChosen;
    // nothing when it is already the current entry.
    void showPlace(const shell::Place& place);
    void showFolder(const QByteArray& path);

    // Depth of entry `index` (0 for the desktop).
    int depthAt(int index) const;
    shell::Place placeAt(int index) const;

signals:
    // The user chose an entry from the drop-down.
    void placeChosen(const shell::Place& place);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    shell::Places placesOf(const shell::Place& node);
    void onActivated(int index);

    shell::Place m_current;
    shell::Places m_places;  // parallel to the entries
    shell::Places m_desktop; // the desktop's places as its disk last gave them
    shell::VolumeWatcher* m_volumes = nullptr;
    bool m_iconsShown = false;
};

} // namespace controls
