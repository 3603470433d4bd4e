#include "controls/foldercombo.h"
#include "controls/placeicons.h"
#include "look/styles.h"
#include "shell/volumes.h"
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <functional>

namespace controls {

namespace {

constexpr int DepthRole = Qt::UserRole + 1;
constexpr int IndentPerLevel = 10;

// Indents each entry of the drop-down by its depth.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        opt.rect.adjust(index.data(DepthRole).toInt() * IndentPerLevel, 0, 0, 0);
        QStyledItemDelegate::paint(painter, opt, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.rwidth() += index.data(DepthRole).toInt() * IndentPerLevel;
        return s;
    }
};

} // namespace

FolderCombo::FolderCombo(QWidget* parent) : QComboBox(parent) {
    // Its font comes before its entries: a new font lays them all out again,
    // measuring each.
    look::apply(this, look::TextStyle::SystemText);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    setIconSize(QSize(16, 16));
    setItemDelegate(new IndentDelegate(this));
    connect(this, &QComboBox::activated, this, &FolderCombo::onActivated);
    // The computer's entries follow the volumes; where the shown folder goes
    // the views bring the selector along. The first look at the volumes
    // starts GIO's volume monitor, so the entries are made only when the
    // selector is first shown or asked for another place.
    m_volumes = new shell::VolumeWatcher(this);
    connect(m_volumes, &shell::VolumeWatcher::changed, this, [this] {
        if (!m_places.isEmpty()) rebuild();
    });
    m_current = shell::desktop();
}

void FolderCombo::showPlace(const shell::Place& place) {
    if (shell::samePlace(place, m_current) && place.path == m_current.path) return;
    m_current = place;
    rebuild();
}

void FolderCombo::showFolder(const QByteArray& path) {
    showPlace(shell::placeForPath(path));
}

int FolderCombo::depthAt(int index) const {
    return itemData(index, DepthRole).toInt();
}

shell::Place FolderCombo::placeAt(int index) const {
    return index >= 0 && index < m_places.size() ? m_places[index] : shell::Place();
}

// The places under the desktop or the computer. The desktop's folder is read
// as a job: its answer at once when it comes within a short wait, else the
// last one, and the entries are made again when it does come.
shell::Places FolderCombo::placesOf(const shell::Place& node) {
    if (node.kind != shell::Place::Desktop) return shell::children(node, false);
    const std::optional<shell::Children> now =
        shell::childrenSoon(node, false, this, [this](const shell::Children& c) {
            if (c.places == m_desktop) return;
            m_desktop = c.places;
            rebuild();
        });
    if (now) m_desktop = now->places;
    return m_desktop.isEmpty() ? shell::Places{shell::computer()} : m_desktop;
}

void FolderCombo::rebuild() {
    const shell::Places chain = shell::chainFor(m_current);
    shell::Places places;
    QVector<int> depths;
    auto push = [&](const shell::Place& p, int depth) {
        places.append(p);
        depths.append(depth);
    };
    auto onChain = [&](const shell::Place& p, int depth) {
        return depth < chain.size() && shell::samePlace(chain[depth], p);
    };
    // The chain below a node that is on it.
    auto follow = [&](int depth) {
        for (qsizetype d = depth + 1; d < chain.size(); ++d)
            push(chain[d], int(d));
    };
    // The desktop and the computer list their children; other nodes show only
    // the chain through them.
    std::function<void(const shell::Place&, int)> add = [&](const shell::Place& p, int depth) {
        push(p, depth);
        if (p.kind != shell::Place::Desktop && p.kind != shell::Place::Computer) {
            if (onChain(p, depth)) follow(depth);
            return;
        }
        const shell::Places kids = placesOf(p);
        bool chainShown = !onChain(p, depth) || depth + 1 >= chain.size();
        for (const shell::Place& k : kids) {
            if (onChain(k, depth + 1)) chainShown = true;
            add(k, depth + 1);
        }
        if (!chainShown) // a hidden folder on the way is shown all the same
            add(chain[depth + 1], depth + 1);
    };
    add(shell::desktop(), 0);

    const QSignalBlocker block(this);
    clear();
    int current = 0;
    for (qsizetype i = 0; i < places.size(); ++i) {
        addItem(m_iconsShown ? controls::placeIcon(places[i]) : QIcon(), places[i].display);
        setItemData(int(i), depths[i], DepthRole);
        if (depths[i] == chain.size() - 1 && shell::samePlace(places[i], m_current))
            current = int(i);
    }
    m_places = places;
    setCurrentIndex(current);
}

void FolderCombo::showEvent(QShowEvent* event) {
    // Icons come from the theme, which is costly to open, and a text field
    // lays out its text, loading the fonts, as soon as it exists: neither
    // before the selector is first seen.
    if (!m_iconsShown) {
        m_iconsShown = true;
        if (m_places.isEmpty())
            rebuild(); // with the icons
        else
            for (int i = 0; i < m_places.size(); ++i)
                setItemIcon(i, controls::placeIcon(m_places[i]));
    }
    if (!isEditable()) {
        setEditable(true);
        setCompleter(nullptr); // a completion would navigate on typed text
        lineEdit()->setAccessibleName(accessibleName());
        lineEdit()->setAccessibleDescription(accessibleDescription());
    }
    QComboBox::showEvent(event);
}

void FolderCombo::onActivated(int index) {
    const shell::Place chosen = placeAt(index);
    if (index < 0 || index >= m_places.size()) return;
    if (shell::samePlace(chosen, m_current)) {
        setEditText(chosen.display);
        return;
    }
    m_current = chosen;
    rebuild();
    emit placeChosen(chosen);
}

void FolderCombo::keyPressEvent(QKeyEvent* event) {
    // Enter in the text field would pick an entry by its text: typed text
    // does not navigate, so it only puts the current entry's name back.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !view()->isVisible()) {
        setEditText(itemText(currentIndex()));
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace controls
