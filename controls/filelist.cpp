#include "controls/filelist.h"
#include "controls/filelistdelegate.h"
#include "controls/filelistmodel.h"
#include "controls/opening.h"
#include "controls/renaming.h"
#include "controls/reportview.h"
#include "shell/columns.h"
#include "shell/contenttypes.h"
#include "shell/icons.h"
#include "shell/jobs.h"
#include "shell/paths.h"
#include "shell/reader.h"
#include "shell/thumbnailer.h"
#include "shell/trashcan.h"
#include "shell/types.h"
#include "shell/volumes.h"
#include "shell/watcher.h"
#include <QAbstractTableModel>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <stdexcept>

namespace controls {

namespace {

// Names looked at in one job, and jobs at once, while unread rows remain.
constexpr int FillBatch = 8;
constexpr int FillJobs = 4;

void keepHighlight(QAbstractItemView* view) {
    QPalette pal = view->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(pal);
}

} // namespace

FileList::FileList(QWidget* parent) : QWidget(parent) {
    m_model = new FileListModel(this);
    m_model->renamed = [this](const QByteArray& newName) {
        // Once the editor has closed: the rows may not change under it.
        QMetaObject::invokeMethod(
            this, [this, newName] { rereadSelecting(newName); }, Qt::QueuedConnection);
    };
    m_model->reset({}, FileListModel::Kind::Files);
    m_selection = new QItemSelectionModel(m_model, this);
    m_reader = new shell::FolderReader(this);
    m_watcher = new shell::FolderWatcher(this);
    m_volumes = new shell::VolumeWatcher(this);
    m_model->typer = new shell::ContentTyper(this);
    m_trash = new shell::TrashReader(this);
    connect(m_trash, &shell::TrashReader::changed, this, &FileList::onTrashChanged);
    m_model->thumbnailer = new shell::Thumbnailer(this);

    m_list = new QListView(this);
    m_listDelegate = new FileListDelegate(this);
    m_reportDelegate = new FileListDelegate(this);
    m_reportDelegate->large = false;
    m_reportDelegate->report = true;

    setUpView(m_list);
    for (FileListDelegate* d : {m_listDelegate, m_reportDelegate})
        connect(d, &QAbstractItemDelegate::closeEditor, this, [this] {
            if (m_rereadAfterEdit)
                QMetaObject::invokeMethod(this, &FileList::reread, Qt::QueuedConnection);
        });
    m_list->setItemDelegate(m_listDelegate);
    m_list->setViewMode(QListView::ListMode); // a static grid lays out 100,000 items at once
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWrapping(true);
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(100000);
    m_list->setSpacing(0);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_list);
    // Qt's table measures its font as it is made, which would load the
    // fonts before the first window is on the screen: it is made when the
    // event loop runs, or when first asked for.
    QTimer::singleShot(0, this, [this] { report(); });

    connect(m_selection, &QItemSelectionModel::selectionChanged, this,
            &FileList::onSelectionChanged);
    connect(m_selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex& prev) {
                onCurrentChanged(cur.isValid() ? cur.row() : -1, prev.isValid() ? prev.row() : -1);
            });
    connect(m_reader, &shell::FolderReader::batch, this, &FileList::onBatch);
    connect(m_reader, &shell::FolderReader::finished, this,
            [this](bool ok, int) { onFinished(ok); });
    connect(m_model->typer, &shell::ContentTyper::typed, this,
            [this](const QByteArray& path, const QString& mime) {
                if (shell::parentPath(path) != m_model->folder) return; // moved on meanwhile
                const int row = m_model->rowOf(shell::fileName(path));
                if (row >= 0) m_model->setType(row, shell::Types::byMime(mime));
            });
    connect(m_model->thumbnailer, &shell::Thumbnailer::came, m_model, &FileListModel::pictureCame);
    // Thumbnails asked for rows that scrolled away are no longer wanted.
    m_trimPictures.setSingleShot(true);
    m_trimPictures.setInterval(0);
    connect(&m_trimPictures, &QTimer::timeout, this, &FileList::trimPictures);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, &m_trimPictures,
            qOverload<>(&QTimer::start));
    connect(m_watcher, &shell::FolderWatcher::changed, this, &FileList::reread);
    connect(m_watcher, &shell::FolderWatcher::itemsChanged, this, &FileList::onItemsChanged);
    connect(m_watcher, &shell::FolderWatcher::recheck, this, &FileList::recheckShown);
    connect(m_watcher, &shell::FolderWatcher::gone, this, &FileList::onWatchedGone);
    connect(m_volumes, &shell::VolumeWatcher::mountRemoved, this, &FileList::onMountRemoved);

    setAcceptDrops(true);
    applyStyle();
    applyColumns();
    showPlace(shell::desktop());
}

// What both views share: the one selection, the handling of keys, clicks
// and drags.
void FileList::setUpView(QAbstractItemView* v) {
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    v->setTextElideMode(Qt::ElideRight);
    keepHighlight(v);
    v->installEventFilter(this);
    v->viewport()->installEventFilter(this);
    new controls::DragStarter(v, [this](const QModelIndex& item) {
        return m_place.hasPath() && item.row() < count() ? QList<QByteArray>{itemPath(item.row())}
                                                         : QList<QByteArray>{};
    });
    for (QScrollBar* bar : {v->verticalScrollBar(), v->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (m_filling < FillJobs && m_fillNext < count()) fillIn();
        });
    connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            setSelectedIndex(index.row());
            openSelected();
        }
    });
    connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
        const QModelIndex at = v->indexAt(pos);
        emit contextMenuRequested(at.isValid() ? at.row() : -1, v->viewport()->mapToGlobal(pos));
    });
}

ReportView* FileList::report() const {
    if (!m_report) {
        auto* self = const_cast<FileList*>(this);
        m_report = new ReportView(self);
        self->setUpView(m_report);
        m_report->setItemDelegate(m_reportDelegate);
        m_report->setSortingEnabled(false);
        m_report->horizontalHeader()->setSectionsClickable(false);
        m_report->horizontalHeader()->setSectionsMovable(false);
        m_report->horizontalHeader()->setSortIndicatorShown(false);
        m_report->setAccessibleName(m_list->accessibleName());
        m_report->setAccessibleDescription(m_list->accessibleDescription());
        m_stack->addWidget(m_report);
        // Made late, it would come last in the window's tab order: it takes
        // the list's place there.
        QWidget::setTabOrder(m_list, m_report);
        if (!m_headers) m_report->horizontalHeader()->hide();
        self->applyColumns();
        emit self->viewMade(m_report);
    }
    return m_report;
}

FileList::~FileList() {
    // The views close their editors as they go, after this object is gone.
    for (FileListDelegate* d : {m_listDelegate, m_reportDelegate})
        d->disconnect(this);
    m_reader->cancel();
    setBusy(false);
}

int FileList::count() const {
    return int(m_model->rows.size());
}

int FileList::selectedIndex() const {
    const QModelIndexList sel = m_selection->selectedIndexes();
    return sel.isEmpty() ? -1 : sel.first().row();
}

QByteArray FileList::itemPath(int index) const {
    if (index < 0 || index >= count())
        throw std::runtime_error(
            QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    // An item of a place without a path (the Trash's) goes by its name.
    if (!m_place.hasPath()) return m_model->rows.name(index).toByteArray();
    return shell::joinPath(m_place.path, m_model->rows.name(index));
}

std::optional<shell::TrashItem> FileList::trashItem(int index) const {
    if (m_place.kind != shell::Place::Trash || index < 0 || index >= m_model->trash.size())
        return std::nullopt;
    return m_model->trash[index];
}

void FileList::onTrashChanged() {
    if (m_place.kind != shell::Place::Trash) return;
    // The same item stays selected, found by where it lies.
    const std::optional<shell::TrashItem> was = trashItem(selectedIndex());
    m_model->resetTrash(m_trash->items());
    restoreColumns();
    if (was)
        for (int i = 0; i < count(); ++i)
            if (m_model->trash[i].file == was->file) {
                setSelectedIndex(i);
                break;
            }
    emit loaded();
}

QString FileList::itemText(int index) const {
    return index >= 0 && index < count() ? m_model->rows.display(index) : QString();
}

int FileList::itemOf(const QByteArray& name) const {
    return m_model->rowOf(name);
}

void FileList::setSelectedIndex(int index) {
    if (index < 0 || index >= count()) {
        m_selection->clear();
        return;
    }
    m_selection->setCurrentIndex(m_model->index(index, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QTableView* FileList::reportView() const {
    return report();
}

QList<QAbstractItemView*> FileList::views() const {
    if (!m_report) return {m_list};
    return {m_list, m_report};
}

QAbstractItemView* FileList::currentView() const {
    return m_style == Report ? static_cast<QAbstractItemView*>(report()) : m_list;
}

void FileList::setViewStyle(ViewStyle style) {
    if (style == m_style) return;
    const bool hadFocus = currentView()->hasFocus();
    m_style = style;
    applyStyle();
    if (hadFocus) currentView()->setFocus();
}

void FileList::setShowColumnHeaders(bool on) {
    m_headers = on;
    if (m_report) m_report->horizontalHeader()->setHidden(!on);
}

void FileList::setGridLines(bool on) {
    m_grid = on;
    m_reportDelegate->grid = on;
    if (m_report) m_report->viewport()->update();
}

void FileList::applyStyle() {
    switch (m_style) {
    case LargeIcons:
        m_listDelegate->large = true;
        m_list->setFlow(QListView::LeftToRight);
        m_list->setIconSize(QSize(32, 32));
        m_model->thumbnailer->setShownSize(32, m_list->devicePixelRatioF());
        break;
    case SmallIcons:
    case List:
        m_listDelegate->large = false;
        m_list->setFlow(m_style == List ? QListView::TopToBottom : QListView::LeftToRight);
        m_list->setIconSize(QSize(16, 16));
        break;
    case Report:
        break;
    }
    if (m_style != Report && m_shown) {
        const QFontMetrics fm = fontMetrics();
        const int x = fm.horizontalAdvance(QLatin1Char('X'));
        m_listDelegate->cell = m_listDelegate->large
                                   ? QSize(qMax(76, x * 11), 32 + 6 + 2 * fm.lineSpacing() + 4)
                                   : QSize(16 + 8 + x * 16, qMax(18, fm.height() + 2));
        m_list->setGridSize(m_listDelegate->cell);
        m_list->setWrapping(true);
        m_list->doItemsLayout();
    }
    // The view going lets go of the model before its columns change, so
    // that the change is no change of the selection to tell of.
    holdModel(m_style == Report ? static_cast<QAbstractItemView*>(m_list) : m_report, false);
    showAllColumns(m_style == Report);
    m_model->pictures = m_style == LargeIcons;
    trimPictures();
    holdModel(currentView(), true);
    m_stack->setCurrentWidget(currentView());
    setFocusProxy(currentView());
    const QModelIndex cur = m_selection->currentIndex();
    if (cur.isValid()) currentView()->scrollTo(cur);
}

// Only the view on the screen holds the model: a hidden table's row header
// would take every row inserted (a million of them is some 10 ms and 8 MB),
// and a hidden list would answer every change. The table's column widths
// are kept while it is without the model; the selection is the list's own.
void FileList::holdModel(QAbstractItemView* view, bool on) {
    if (!view || (view->model() == m_model) == on) return;
    if (!on && view == m_report) {
        const QHeaderView* columns = m_report->horizontalHeader();
        m_columnWidths.clear();
        for (int i = 0; i < columns->count(); ++i)
            m_columnWidths.append(columns->sectionSize(i));
    }
    view->setModel(on ? m_model : nullptr);
    if (!on) {
        if (view == m_report) m_report->renewRows(); // the room for the rows it had
        return;
    }
    QItemSelectionModel* own = view->selectionModel();
    view->setSelectionModel(m_selection);
    delete own;
    if (view == m_report) restoreColumns();
}

// The table's columns come and go with it; the selected file stays
// selected whole, without a change to tell of.
void FileList::showAllColumns(bool all) {
    m_columnsChanging = true;
    m_model->showAllColumns(all);
    const int row = selectedIndex();
    if (all && row >= 0)
        m_selection->select(m_model->index(row, 0),
                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_columnsChanging = false;
}

void FileList::restoreColumns() {
    if (!m_report || m_report->model() != m_model) return;
    for (int i = 0; i < m_columnWidths.size() && i < m_report->horizontalHeader()->count(); ++i)
        m_report->horizontalHeader()->resizeSection(i, m_columnWidths[i]);
}

void FileList::applyColumns() {
    if (!m_shown || !m_report) return;
    m_report->fitRows();
    const int x = m_report->fontMetrics().horizontalAdvance(QLatin1Char('X'));
    m_columnWidths.clear();
    for (const shell::Column& col : m_model->columns())
        m_columnWidths.append(col.widthChars * x);
    restoreColumns();
    // Showing a header that already shows makes a hidden one measure itself.
    if (m_report->horizontalHeader()->isHidden() == m_headers)
        m_report->horizontalHeader()->setHidden(!m_headers);
}

void FileList::showPlace(const shell::Place& place) {
    // A volume just mounted is the same place, now with a folder to list.
    if (shell::samePlace(place, m_place) && place.path == m_place.path) return;
    m_place = place;
    m_selection->clear();
    m_keepName.clear();
    m_watcher->watch(m_watching && place.hasPath() ? place.path : QByteArray());
    startRead(false);
}

void FileList::showFolder(const QByteArray& path) {
    showPlace(shell::placeForPath(path));
}

void FileList::reread() {
    if (m_place.kind == shell::Place::Trash) {
        m_trash->readAgain();
        return;
    }
    const int sel = selectedIndex();
    rereadSelecting(sel >= 0 ? m_model->rows.name(sel).toByteArray() : m_keepName);
}

void FileList::rereadSelecting(const QByteArray& name) {
    if (editing()) {
        m_rereadAfterEdit = true;
        return;
    }
    m_keepName = name;
    m_selection->clear(); // raises the change event for the item that was selected
    startRead(true);
}

// A name being typed in place: the rows stay as they are until it is done.
bool FileList::editing() const {
    return m_listDelegate->editing() || m_reportDelegate->editing();
}

void FileList::goUp() {
    const shell::Places chain = shell::chainFor(m_place);
    if (chain.size() < 2) return;
    const shell::Place up = chain[chain.size() - 2];
    showPlace(up);
    emit placeChanged(up);
}

void FileList::openSelected() {
    const int sel = selectedIndex();
    if (sel < 0 || !m_place.hasPath()) return;
    controls::openFile(itemPath(sel), this);
}

void FileList::setWatching(bool on) {
    m_watching = on;
    m_watcher->watch(m_watching && m_place.hasPath() ? m_place.path : QByteArray());
}

void FileList::startRead(bool again) {
    ++m_fillGeneration;
    m_filling = 0;
    m_fillNext = 0;
    m_fillAsked.clear();
    m_again = again;
    m_rereadAfterEdit = false;
    m_model->folder = m_place.path;
    m_model->thumbnailer->setFolder(m_place.hasPath() ? m_place.path : QByteArray());
    m_pending.clear();
    m_next.clear();
    const bool fileSystem = m_place.hasPath();
    const bool trash = m_place.kind == shell::Place::Trash;
    using Kind = FileListModel::Kind;
    const Kind kind = trash ? Kind::Trash : fileSystem ? Kind::Files : Kind::Place;
    if (!again) {
        const qsizetype dropped = m_model->rows.size();
        m_model->reset({}, kind);
        if (dropped > BigFolder) releaseLayout();
        applyColumns();
    }
    if (trash) {
        // Its items come from every Trash as each disk answers.
        m_reader->cancel();
        m_reading = false;
        setBusy(false);
        m_trash->start(m_watching);
        return;
    }
    m_trash->stop();
    if (!fileSystem) {
        // A place without a path has no items of its own.
        m_reader->cancel();
        if (again) m_model->reset({}, Kind::Place);
        m_reading = false;
        setBusy(false);
        QMetaObject::invokeMethod(this, &FileList::loaded, Qt::QueuedConnection);
        return;
    }
    m_reading = true;
    setBusy(true);
    m_reader->start(m_place.path, shell::Listing::NonFolders, true);
}

void FileList::onBatch(const shell::RowBlockPtr& block) {
    if (!m_reading) return;
    // A read's blocks come in one pass; the list takes them at its end, so
    // the views lay out once.
    if (m_again)
        m_next.append(block);
    else
        m_pending.push_back(block);
}

// The list view keeps the positions of as many items as it ever laid out,
// until its layout is made anew, which only a change of its view mode does;
// the table keeps room for as many rows in its row header.
void FileList::releaseLayout() {
    m_list->setViewMode(QListView::IconMode);
    m_list->setViewMode(QListView::ListMode);
    if (m_report) m_report->renewRows();
}

void FileList::onFinished(bool) {
    if (!m_reading) return;
    m_reading = false;
    if (m_again && editing()) {
        // Read again once the name is in.
        m_next.clear();
        m_again = false;
        m_rereadAfterEdit = true;
        setBusy(false);
        return;
    }
    if (m_again) {
        // Keep the same item at the top and the same one selected.
        QAbstractItemView* v = currentView();
        const QModelIndex top = v->indexAt(QPoint(2, 2));
        const QByteArray topName =
            top.isValid() ? m_model->rows.name(top.row()).toByteArray() : QByteArray();
        const int sel = selectedIndex();
        const QByteArray keep = sel >= 0 ? m_model->rows.name(sel).toByteArray() : m_keepName;
        const qsizetype before = m_model->rows.size();
        m_model->reset(std::move(m_next), FileListModel::Kind::Files);
        if (before > BigFolder && m_model->rows.size() < before / 2) releaseLayout();
        m_next.clear();
        const int topRow = topName.isEmpty() ? -1 : m_model->rowOf(topName);
        if (topRow >= 0) v->scrollTo(m_model->index(topRow, 0), QAbstractItemView::PositionAtTop);
        const int row = keep.isEmpty() ? -1 : m_model->rowOf(keep);
        if (row >= 0) {
            setSelectedIndex(row);
            currentView()->scrollTo(m_model->index(row, 0));
        }
    } else {
        m_model->append(m_pending);
    }
    m_keepName.clear();
    m_again = false;
    setBusy(false);
    fillIn();
    emit loaded();
}

void FileList::onSelectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
    if (m_columnsChanging) return;
    auto rows = [](const QItemSelection& s) {
        QList<int> out;
        for (const QItemSelectionRange& r : s)
            for (int row = r.top(); row <= r.bottom(); ++row)
                if (!out.contains(row)) out.append(row);
        return out;
    };
    for (int row : rows(deselected))
        emit change(row, ChangeKind::State);
    for (int row : rows(selected))
        emit change(row, ChangeKind::State);
}

void FileList::onCurrentChanged(int current, int previous) {
    if (current == previous) return;
    if (previous >= 0) emit change(previous, ChangeKind::State);
    if (current >= 0) emit change(current, ChangeKind::State);
}

void FileList::onWatchedGone() {
    const shell::Place up = shell::nearestExisting(m_place);
    showPlace(up);
    emit placeChanged(up);
}

// Files written, touched or chmod-ed: their rows change in place, the
// selection and the rest of the list stay.
void FileList::onItemsChanged(const QList<QByteArray>& names) {
    restat(names);
}

// A network or FUSE folder's rows come with their names and kinds alone;
// their sizes and times follow, the rows on the screen first, then the rest
// from the top, a few jobs at a time.
void FileList::fillIn() {
    if (!m_place.hasPath()) return;
    while (m_filling < FillJobs) {
        QList<QByteArray> names;
        QList<int> rows;
        auto take = [&](int row) {
            if (!m_model->rows.at(row).unread() || m_fillAsked.contains(row)) return;
            m_fillAsked.insert(row);
            rows.append(row);
            names.append(m_model->rows.name(row).toByteArray());
        };
        const auto [from, to] = shownRows();
        for (int row = from; row <= to && names.size() < FillBatch; ++row)
            take(row);
        for (; m_fillNext < count() && names.size() < FillBatch; ++m_fillNext)
            take(m_fillNext);
        if (names.isEmpty()) return;
        ++m_filling;
        const QByteArray folder = m_place.path;
        const quint64 generation = m_fillGeneration;
        shell::runJob(
            folder, this, [folder, names] { return shell::lookAtNames(folder, names); },
            [this, generation, rows](const std::vector<shell::Looked>& looked) {
                if (generation != m_fillGeneration) return; // another read since
                --m_filling;
                for (size_t i = 0; i < looked.size() && i < size_t(rows.size()); ++i) {
                    const int row = rows[int(i)];
                    m_fillAsked.remove(row);
                    if (looked[i].ok)
                        m_model->restat(row, looked[i].st);
                    else
                        m_model->rows.markLooked(row);
                }
                fillIn();
            });
    }
}

// The first and last rows on the screen.
std::pair<int, int> FileList::shownRows() const {
    if (count() == 0) return {0, -1};
    QAbstractItemView* v = currentView();
    const QRect area = v->viewport()->rect().adjusted(2, 2, -2, -2);
    const QModelIndex first = v->indexAt(area.topLeft());
    const QModelIndex last = v->indexAt(area.bottomRight());
    const int from = first.isValid() ? first.row() : 0;
    const int to = last.isValid() ? last.row() : qMin(count() - 1, from + 1000);
    return {from, qMin(to, count() - 1)};
}

// The items are looked at as a job; their rows change when it answers, if
// the list still shows their folder.
void FileList::restat(const QList<QByteArray>& names) {
    if (names.isEmpty() || !m_place.hasPath()) return;
    const QByteArray folder = m_place.path;
    m_restat = shell::runJob(
        folder, this, [folder, names] { return shell::lookAtNames(folder, names); },
        [this, folder](const std::vector<shell::Looked>& looked) {
            if (m_model->folder != folder) return;
            for (const shell::Looked& l : looked) {
                const int row = l.ok ? m_model->rowOf(l.name) : -1;
                if (row >= 0) m_model->restat(row, l.st);
            }
        });
}

// Where the kernel cannot watch the folder: the rows on screen are looked at.
void FileList::recheckShown() {
    if (count() == 0) return;
    const auto [from, to] = shownRows();
    QList<QByteArray> names;
    for (int row = from; row <= to && row < count(); ++row)
        names.append(m_model->rows.name(row).toByteArray());
    restat(names);
}

// Only the thumbnails of rows on the screen are worth waiting for.
void FileList::trimPictures() {
    if (!m_model->pictures) {
        m_model->thumbnailer->keepOnly([](const QByteArray&) { return false; });
        return;
    }
    const auto [from, to] = shownRows();
    m_model->thumbnailer->keepOnly([this, from, to](const QByteArray& name) {
        const int row = m_model->rowOf(name);
        return row >= from && row <= to;
    });
}

void FileList::onMountRemoved(const QByteArray& path) {
    if (!m_place.hasPath() || !shell::isUnder(m_place.path, path)) return;
    // The folder went with its file system.
    showPlace(shell::computer());
    emit placeChanged(shell::computer());
}

void FileList::setBusy(bool on) {
    // A list not on the screen reads without the busy pointer: nobody waits
    // for it (the main window's reads the desktop while the splash is up,
    // and setting a pointer over the splash loads the cursor theme). It is
    // the list's own: the rest of the program goes on working meanwhile.
    const bool busy = on && isVisible();
    if (busy == m_busy) return;
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void FileList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_reading) setBusy(true);
}

bool FileList::eventFilter(QObject* watched, QEvent* event) {
    // Measured as the view first shows, before it lays out its items; a
    // table laid out unseen at Qt's own column widths lays out again at once,
    // or it would open with a scroll bar for those.
    if (event->type() == QEvent::Show && !m_shown && (watched == m_list || watched == m_report)) {
        m_shown = true;
        applyStyle();
        applyColumns();
        if (watched == m_report) m_report->doItemsLayout();
    }
    if (event->type() == QEvent::KeyPress && (watched == m_list || watched == m_report)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                openSelected();
                return true;
            case Qt::Key_Backspace:
                goUp();
                return true;
            case Qt::Key_F5:
                reread();
                return true;
            default:
                break;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == m_list->viewport() || (m_report && watched == m_report->viewport()))) {
        // A click on empty space deselects, as in other file managers.
        auto* mouse = static_cast<QMouseEvent*>(event);
        QAbstractItemView* v = watched == m_list->viewport()
                                   ? static_cast<QAbstractItemView*>(m_list)
                                   : static_cast<QAbstractItemView*>(m_report);
        if (!v->indexAt(mouse->position().toPoint()).isValid()) m_selection->clearSelection();
    }
    return QWidget::eventFilter(watched, event);
}

// Files dropped anywhere on the list go into its folder; the views leave
// their drags to it.
QByteArray FileList::dropFolder() const {
    return m_place.hasPath() ? m_place.path : QByteArray();
}

void FileList::dragEnterEvent(QDragEnterEvent* event) {
    m_drops.enter(event);
}

void FileList::dragMoveEvent(QDragMoveEvent* event) {
    m_drops.answer(event, dropFolder());
}

void FileList::dragLeaveEvent(QDragLeaveEvent*) {
    m_drops.leave();
}

void FileList::dropEvent(QDropEvent* event) {
    const controls::FileDrop drop = m_drops.drop(event, dropFolder());
    if (drop.action != Qt::IgnoreAction) emit filesDropped(drop);
}

// Cell sizes and column widths go by the font, which the window sets later.
void FileList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        applyStyle();
        applyColumns();
    }
}

} // namespace controls
