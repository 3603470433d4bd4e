/*
 * Shows a window that lists applications for one file and emits the choice. The constructor puts
 * up a placeholder row and starts a job; fill replaces the row with the job's results and lets
 * applyFilter work. From then on typing hides rows rather than removing them, and selectedId,
 * which takes a hidden row for no selection, decides both whether the button is enabled and
 * whether accept does anything.
 */
#include "controls/appchooser.h"
#include "controls/flatbutton.h"
#include "controls/opening.h"
#include "look/styles.h"
#include "shell/paths.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace controls {

namespace {

// Holds the application's id in its row; the placeholder row has none, so selectedId is empty for
// it.
constexpr int IdRole = Qt::UserRole + 1;

struct Found {
    shell::Apps apps;
    QString contentType;
};

} // namespace

AppChooser::AppChooser(const QByteArray& path, const QString& why, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Dialog) {
    // Closing deletes the window, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Открыть с помощью"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    look::apply(this, look::TextStyle::Body);

    const QByteArray name = shell::fileName(path);
    // A path with no last component is shown whole.
    const QString shown = shell::decodeName(name.isEmpty() ? path : name);
    const QString ask = QStringLiteral("Выберите программу, чтобы открыть «%1»:").arg(shown);
    m_prompt = new QLabel(why.isEmpty() ? ask : why + QStringLiteral(".\n") + ask, this);
    m_prompt->setWordWrap(true);
    // File names may hold characters that look like markup; they are shown as they are.
    m_prompt->setTextFormat(Qt::PlainText);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("Поиск"));
    m_filter->setAccessibleName(QStringLiteral("Поиск программы"));
    m_list = new QListWidget(this);
    m_list->setAccessibleName(QStringLiteral("Программы"));
    m_list->setIconSize(QSize(16, 16));
    m_list->addItem(QStringLiteral("чтение…"));
    // Without flags the placeholder can be neither selected nor activated.
    m_list->item(0)->setFlags(Qt::NoItemFlags);
    m_remember = new QCheckBox(QStringLiteral("Запомнить для файлов этого типа"), this);
    m_remember->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_prompt, m_remember})
        look::apply(w, look::TextStyle::Body);
    m_open = new FlatButton(QStringLiteral("Открыть"), this);
    auto* cancel = new FlatButton(QStringLiteral("Отмена"), this);
    for (FlatButton* b : {m_open, cancel}) {
        look::apply(b, look::TextStyle::Body);
        b->setFixedSize(80, 22);
    }
    m_open->setEnabled(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 10);
    outer->addWidget(m_prompt);
    outer->addWidget(m_filter);
    outer->addWidget(m_list, 1);
    outer->addWidget(m_remember);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_open);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    resize(380, 420);

    connect(m_filter, &QLineEdit::textChanged, this, &AppChooser::applyFilter);
    connect(m_filter, &QLineEdit::returnPressed, this, &AppChooser::accept);
    m_filter->installEventFilter(this);
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this] { m_open->setEnabled(!selectedId().isEmpty()); });
    connect(m_list, &QListWidget::itemActivated, this, &AppChooser::accept);
    connect(m_open, &FlatButton::clicked, this, &AppChooser::accept);
    connect(cancel, &FlatButton::clicked, this, &QWidget::close);
    m_filter->setFocus();

    // The desktop entries, and the file for its type, are read off the UI thread.
    shell::runJob(
        path, this,
        [path] {
            // Works on its own copy of the path and touches no widget, as it runs off the UI
            // thread.
            return Found{shell::allApps(), shell::appsForFile(path).contentType};
        },
        [this](const Found& found) { fill(found.apps, found.contentType); });
}

void AppChooser::fill(const shell::Apps& apps, const QString& contentType) {
    m_contentType = contentType;
    // Without a content type there is nothing to remember the choice for.
    m_remember->setEnabled(!contentType.isEmpty());
    m_list->clear();
    for (const shell::App& app : apps) {
        auto* item = new QListWidgetItem(controls::appIcon(app), app.name, m_list);
        item->setData(IdRole, app.id);
    }
    // Set before applyFilter, which does nothing until then; the call also applies what was typed
    // while the list was loading.
    m_loaded = true;
    applyFilter();
    emit appsLoaded();
}

// Typed text keeps the applications whose names hold it; the first of them
// is selected unless the selected one is still shown.
void AppChooser::applyFilter() {
    if (!m_loaded) return;
    const QString text = m_filter->text().trimmed();
    int first = -1;
    for (int i = 0; i < m_list->count(); ++i) {
        // Empty text is contained in every name, so clearing the filter shows all rows again.
        const bool shown = m_list->item(i)->text().contains(text, Qt::CaseInsensitive);
        m_list->setRowHidden(i, !shown);
        if (shown && first < 0) first = i;
    }
    const int current = m_list->currentRow();
    // When no row matches, first is still -1, which clears the selection.
    if (current < 0 || m_list->isRowHidden(current)) m_list->setCurrentRow(first);
    // The list signals only a change of row, so the button is also set here for a row that stayed
    // current.
    m_open->setEnabled(!selectedId().isEmpty());
}

QString AppChooser::prompt() const {
    return m_prompt->text();
}

QByteArray AppChooser::selectedId() const {
    const QListWidgetItem* item = m_list->currentItem();
    if (!item || m_list->isRowHidden(m_list->row(item))) return {};
    return item->data(IdRole).toByteArray();
}

void AppChooser::accept() {
    const QByteArray id = selectedId();
    // Return in the filter gets here even while the button is disabled.
    if (id.isEmpty()) return;
    // Emitted before close, while the window and the members passed by reference still exist.
    emit chosen(id, m_remember->isChecked(), m_contentType);
    close();
}

// Up and Down in the filter move through the applications shown.
bool AppChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown) {
            // The list gets a copy of the key while the focus stays in the filter, so typing can
            // go on; returning true keeps the original from the filter.
            QKeyEvent copy(QEvent::KeyPress, key, static_cast<QKeyEvent*>(event)->modifiers());
            QCoreApplication::sendEvent(m_list, &copy);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppChooser::keyPressEvent(QKeyEvent* event) {
    // A plain QWidget does not close on Escape as QDialog does, even with the dialog window flag.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace controls
