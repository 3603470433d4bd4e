#include "controls/renaming.h"
#include "shell/jobs.h"
#include "shell/naming.h"
#include "shell/rename.h"

#include <QEvent>
#include <QLineEdit>

#include <stdexcept>

namespace controls {

NameDelegate::NameDelegate(bool wholeName, QObject* parent)
    : QStyledItemDelegate(parent), m_wholeName(wholeName) {}

QWidget* NameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) ++m_editors;
    return editor;
}

void NameDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    --m_editors;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void NameDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) return QStyledItemDelegate::setEditorData(editor, index);
    // The model's rows change under an open editor (a live size, a new icon):
    // what the user typed stays.
    if (edit->isModified()) return;
    edit->setText(index.data(Qt::EditRole).toString());
    selectName(edit);
}

// One line high, at the top of the name's place (under a large icon the name
// has room for two).
void NameDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    QRect r = editor->geometry();
    const int line = editor->sizeHint().height();
    if (r.height() > line) r.setHeight(line);
    editor->setGeometry(r);
}

bool NameDelegate::eventFilter(QObject* object, QEvent* event) {
    // The view selects all of a line editor after setEditorData; the name
    // without its extension is selected again once the editor shows.
    if (event->type() == QEvent::Show)
        if (auto* edit = qobject_cast<QLineEdit*>(object); edit && !edit->isModified())
            selectName(edit);
    if (event->type() == QEvent::KeyPress) {
        if (QStyledItemDelegate::eventFilter(object, event)) return true;
        // Keys typed into a name stay there: one the editor leaves over would
        // go on to the view (Enter would open the file).
        object->event(event);
        event->accept();
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void NameDelegate::selectName(QWidget* editor) const {
    auto* edit = static_cast<QLineEdit*>(editor);
    const QString name = edit->text();
    if (m_wholeName) {
        edit->selectAll();
        return;
    }
    // Dots are the same byte in every encoding a name is shown in.
    const QByteArray bytes = name.toUtf8();
    const qsizetype end = QString::fromUtf8(bytes.first(shell::extensionStart(bytes))).size();
    edit->setSelection(0, int(end));
}

QByteArray renameInPlace(const QByteArray& path, const QString& newName, QObject* context,
                         std::function<void(const QByteArray& newPath)> late) {
    const QByteArray bytes = newName.toUtf8();
    auto refused = [context, text = shell::renameFailedText(newName)] {
        QMetaObject::invokeMethod(
            context, [text] { throw std::runtime_error(text.toStdString()); },
            Qt::QueuedConnection);
    };
    const std::optional<shell::RenameOutcome> now = shell::runJobWithin(
        path, context, std::chrono::milliseconds(30),
        [path, bytes] { return shell::renameItem(path, bytes); },
        [refused, late = std::move(late)](const shell::RenameOutcome& r) {
            if (!r)
                refused();
            else if (late)
                late(r.newPath);
        });
    if (!now) return {};
    if (*now) return now->newPath;
    refused();
    return {};
}

} // namespace controls
