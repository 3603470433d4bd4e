#pragma once
#include <functional>
// Renaming in place, the same in the file list and the folder trees: the
// views open Qt's own editor (F2, a slow second click) on the items their
// models make editable; the editor starts with the name selected up to its
// extension; the model's setData hands the new name to the rename rules.
#include <QByteArray>
#include <QStyledItemDelegate>

class QObject;

namespace controls {

// The delegate of a view whose names can be edited in place.
class NameDelegate : public QStyledItemDelegate {
public:
    // `wholeName`: a folder's name is selected whole.
    explicit NameDelegate(bool wholeName, QObject* parent = nullptr);

    // Whether an editor of this delegate is open.
    bool editing() const { return m_editors > 0; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void selectName(QWidget* editor) const;

    bool m_wholeName;
    mutable int m_editors = 0;
};

// Renames `path` to `newName` in its folder, never replacing anything; its new
// path, or empty when the name is refused, which the error box tells ("Rename
// to NAME failed") once the event loop is back, after the editor has closed.
// The rename runs as a job: when the disk answers within a short wait its
// new path is returned; else empty, and `late` gets the new path when the
// rename succeeds after all.
QByteArray renameInPlace(const QByteArray& path, const QString& newName, QObject* context,
                         std::function<void(const QByteArray& newPath)> late = {});

} // namespace controls
