#pragma once
// The file list's report style: a table that behaves as a list of rows.
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QTableView>

namespace controls {

// The report is Qt's table with the tree view's manners: whole rows, one
// focus frame across the row, Home and End to the ends of the list, the
// arrows sideways scrolling. It keeps about 8 bytes a row in its hidden row
// header, none of it per item layout, and finds a row's place without a
// search.
class ReportView : public QTableView {
public:
    explicit ReportView(QWidget* parent) : QTableView(parent) {
        setShowGrid(false); // drawn by the delegate, when asked, as before
        setWordWrap(false);
        setTabKeyNavigation(false);
        setCornerButtonEnabled(false);
        setHorizontalScrollMode(ScrollPerPixel);
        horizontalHeader()->setHighlightSections(false);
        renewRows();
    }
    // A row header of its own: Qt's keeps its array's room after the rows
    // went, so leaving a big folder gives the old one back.
    void renewRows() {
        auto* rows = new QHeaderView(Qt::Vertical, this);
        rows->setSectionResizeMode(QHeaderView::Fixed);
        rows->hide();
        setVerticalHeader(rows);
        if (m_rowHeight > 0) setRowHeights();
    }
    // Every row as high as a name with its small icon, as the tree view
    // measured its first row.
    void fitRows() {
        QStyleOptionViewItem item;
        initViewItemOption(&item);
        item.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
        item.decorationSize = QSize(16, 16);
        item.text = QStringLiteral("X");
        m_rowHeight = style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, {}, this).height();
        setRowHeights();
    }
    // The name is edited whatever column was clicked.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        return QTableView::edit(index.siblingAtColumn(0), trigger, event);
    }
    // Typed text is looked for in the names, through the model's search.
    void keyboardSearch(const QString& search) override {
        const QModelIndex cur = currentIndex();
        if (cur.isValid() && cur.column() != 0)
            selectionModel()->setCurrentIndex(cur.sibling(cur.row(), 0),
                                              QItemSelectionModel::NoUpdate);
        QAbstractItemView::keyboardSearch(search);
    }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        switch (action) {
        case MoveHome:
        case MoveEnd:
            return QTableView::moveCursor(action, modifiers | Qt::ControlModifier);
        case MoveLeft:
        case MoveRight: {
            QScrollBar* bar = horizontalScrollBar();
            bar->setValue(bar->value() + (action == MoveLeft ? -1 : 1) * bar->singleStep());
            return currentIndex();
        }
        default:
            return QTableView::moveCursor(action, modifiers);
        }
    }
    void paintEvent(QPaintEvent* event) override {
        QTableView::paintEvent(event);
        const QModelIndex cur = currentIndex();
        if (!cur.isValid() || !hasFocus()) return;
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.state |= QStyle::State_KeyboardFocusChange;
        frame.backgroundColor = palette().color(
            selectionModel()->isSelected(cur) ? QPalette::Highlight : QPalette::Base);
        const int top = rowViewportPosition(cur.row());
        frame.rect = QRect(-horizontalHeader()->offset(), top, horizontalHeader()->length(),
                           rowHeight(cur.row()));
        QPainter painter(viewport());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
    // The frame follows the current row and the focus.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QTableView::currentChanged(current, previous);
        updateRow(previous);
        updateRow(current);
    }
    void focusInEvent(QFocusEvent* event) override {
        QTableView::focusInEvent(event);
        updateRow(currentIndex());
    }
    void focusOutEvent(QFocusEvent* event) override {
        QTableView::focusOutEvent(event);
        updateRow(currentIndex());
    }

private:
    void updateRow(const QModelIndex& index) {
        if (index.isValid())
            viewport()->update(0, rowViewportPosition(index.row()), viewport()->width(),
                               rowHeight(index.row()));
    }
    void setRowHeights() {
        verticalHeader()->setMinimumSectionSize(m_rowHeight);
        verticalHeader()->setDefaultSectionSize(m_rowHeight);
    }
    int m_rowHeight = 0; // measured once the list shows
};

} // namespace controls
