/*
 * Shows properties as rows of caption and value that fill in stages. For a path, the constructor
 * shows what the path alone tells and starts a job; fill adds the rest when it answers and, for a
 * folder, starts a counter that reports to onCounted. For a place, the constructor adds its rows
 * at once. Rows are found by caption: m_order holds their sequence and m_values their value
 * labels, so a caption may appear only once in a window.
 */
#include "controls/properties.h"
#include "controls/flatbutton.h"
#include "look/styles.h"
#include "shell/iteminfo.h"
#include "shell/paths.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace controls {

namespace {

// These captions are also the keys that setRow and field look up. The colon on screen is added by
// insertRow and is not part of the key.
const QString kName = QStringLiteral("Имя");
const QString kType = QStringLiteral("Тип");
const QString kTarget = QStringLiteral("Ссылается на");
const QString kLocation = QStringLiteral("Расположение");
const QString kSize = QStringLiteral("Размер");
const QString kContains = QStringLiteral("Содержит");
const QString kModified = QStringLiteral("Изменён");
const QString kAccessed = QStringLiteral("Открыт");
const QString kOwner = QStringLiteral("Владелец");
const QString kGroup = QStringLiteral("Группа");
const QString kRights = QStringLiteral("Права");

// "1 файл", "2 файла", "5 файлов".
QString counted(qint64 n, const char16_t* one, const char16_t* few, const char16_t* many) {
    // The last two digits are tested before the last one: 12 takes `many` although it ends in 2,
    // while 22 takes `few` and 21 takes `one`.
    const qint64 t = n % 100, u = n % 10;
    const char16_t* w = (t >= 11 && t <= 14) ? many
                        : u == 1             ? one
                        : (u >= 2 && u <= 4) ? few
                                             : many;
    return QString::number(n) + u' ' + QString::fromUtf16(w);
}

QString contentText(qint64 files, qint64 folders) {
    return counted(files, u"файл", u"файла", u"файлов") + QStringLiteral(", ") +
           counted(folders, u"папка", u"папки", u"папок");
}

} // namespace

PropertiesBox::PropertiesBox(const QByteArray& path, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Dialog) {
    build();
    // The name and the place come from the path; the rest when the disk answers.
    const QByteArray name = shell::fileName(path);
    // When the path has no last part to show, the whole path stands in for the name.
    const QString display = shell::decodeName(name.isEmpty() ? path : name);
    const QByteArray up = shell::parentPath(path);
    setWindowTitle(QStringLiteral("Свойства: ") + display);
    addRow(kName, display);
    // A placeholder that fill overwrites; the row has to exist already, since setRow changes rows
    // but does not add them.
    addRow(kType, QStringLiteral("чтение…"));
    addRow(kLocation, up.isEmpty() ? QString() : shell::decodeName(up));
    m_loading = true;
    // The work function captures only the path, not `this`, so it touches no widget; the labels
    // are changed in the answer.
    m_info = shell::runJob(
        path, this, [path] { return shell::itemInfo(path); },
        [this, path](const shell::ItemInfo& info) { fill(path, info); });
}

void PropertiesBox::fill(const QByteArray& path, const shell::ItemInfo& info) {
    // Cleared before loaded() is emitted on either way out, so a slot that asks loading() gets
    // false.
    m_loading = false;
    if (!info.ok) {
        // After a failed read the name and location rows stay, and no further rows are added.
        setRow(kType, QStringLiteral("не удалось прочитать"));
        emit loaded();
        return;
    }
    setRow(kType, shell::typeText(info));
    // Index 1 is the type row added by the constructor, so the target lands between type and
    // location. Changing the order of the first rows means changing this number.
    if (info.link) insertRow(1, kTarget, info.linkTarget);
    if (info.folder) {
        // Both placeholders must be in place before the counter starts, because onCounted only
        // updates existing rows.
        addRow(kSize, QStringLiteral("подсчёт…"));
        addRow(kContains, QStringLiteral("подсчёт…"));
    } else {
        addRow(kSize, shell::sizeText(info.size));
    }
    addRow(kModified, shell::dateTimeText(info.mtime));
    addRow(kAccessed, shell::dateTimeText(info.atime));
    addRow(kOwner, QStringLiteral("%1 (%2)").arg(info.owner).arg(info.uid));
    addRow(kGroup, QStringLiteral("%1 (%2)").arg(info.group).arg(info.gid));
    addRow(kRights, shell::permissionText(info.mode) + QStringLiteral(" (") +
                        shell::octalText(info.mode) + u')');
    if (info.folder) {
        // As a child of the window the counter is deleted with it. The connection and m_counting
        // come before start(), so no early report is lost or overwritten.
        m_counter = new shell::FolderCounter(this);
        connect(m_counter, &shell::FolderCounter::counted, this, &PropertiesBox::onCounted);
        m_counting = true;
        m_counter->start(path);
    }
    // For a folder this comes right after the count is started, and the totals are final only at
    // countFinished().
    emit loaded();
}

// Works without a job or a counter: loading() and counting() stay false, and neither signal is
// emitted. shell::children is called directly, so the constructor waits for it.
PropertiesBox::PropertiesBox(const shell::Place& place, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Dialog) {
    build();
    setWindowTitle(QStringLiteral("Свойства: ") + place.display);
    addRow(kName, place.display);
    if (place.kind == shell::Place::Trash) {
        // Its items are those of every Trash; the list shows them.
        addRow(kType, QStringLiteral("корзина"));
        return;
    }
    addRow(kType, place.kind == shell::Place::Computer ? QStringLiteral("компьютер")
                                                       : QStringLiteral("место"));
    const shell::Places volumes = shell::children(place, false);
    addRow(kContains, counted(volumes.size(), u"том", u"тома", u"томов"));
}

PropertiesBox::~PropertiesBox() = default;

void PropertiesBox::build() {
    // The window deletes itself when closed, so it must be created with new, and a pointer kept to
    // it needs a guard such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    look::apply(this, look::TextStyle::Body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 10);
    m_form = new QFormLayout;
    m_form->setLabelAlignment(Qt::AlignLeft);
    m_form->setHorizontalSpacing(14);
    m_form->setVerticalSpacing(6);
    // The form gets its place above the button while still empty, so rows added later also appear
    // above it.
    outer->addLayout(m_form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = new FlatButton(QStringLiteral("Закрыть"), this);
    look::apply(close, look::TextStyle::Body);
    close->setFixedSize(80, 22);
    connect(close, &FlatButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    outer->addSpacing(8);
    outer->addLayout(buttons);
    setMinimumWidth(340);
}

void PropertiesBox::addRow(const QString& caption, const QString& value) {
    insertRow(-1, caption, value);
}

void PropertiesBox::insertRow(int at, const QString& caption, const QString& value) {
    auto* name = new QLabel(caption + u':', this);
    auto* text = new QLabel(value, this);
    look::apply(name, look::TextStyle::Body);
    look::apply(text, look::TextStyle::Body);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A file name may look like markup; as plain text, "<b>a</b>" is shown with its tags.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMaximumWidth(420);
    if (at < 0 || at >= m_order.size()) {
        m_form->addRow(name, text);
        m_order.append(caption);
    } else {
        // The new row goes after `at`: 1 puts it at index 2. The form and m_order must take the
        // same index, or captions() would no longer match the window.
        m_form->insertRow(at + 1, name, text);
        m_order.insert(at + 1, caption);
    }
    // A repeated caption would replace the earlier label here, leaving that row visible but out of
    // reach of setRow and field.
    m_values.insert(caption, text);
}

void PropertiesBox::setRow(const QString& caption, const QString& value) {
    // A caption without a row yields null and is silently ignored.
    if (QLabel* l = m_values.value(caption)) l->setText(value);
}

QString PropertiesBox::field(const QString& caption) const {
    const QLabel* l = m_values.value(caption);
    return l ? l->text() : QString();
}

QStringList PropertiesBox::captions() const {
    return m_order;
}

void PropertiesBox::onCounted(qint64 bytes, qint64 files, qint64 folders, bool done) {
    // The figures are running totals that replace the earlier text; the trailing mark stays until
    // the last report.
    const QString more = done ? QString() : QStringLiteral(" …");
    setRow(kSize, shell::sizeText(bytes) + more);
    setRow(kContains, contentText(files, folders) + more);
    if (done) {
        // Cleared before the signal, so a slot asking counting() already gets false.
        m_counting = false;
        emit countFinished();
    }
}

void PropertiesBox::keyPressEvent(QKeyEvent* event) {
    // A plain QWidget, unlike QDialog, does not close on Escape by itself. Closing also deletes
    // the window, so nothing may use it after the return to the event loop.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace controls
