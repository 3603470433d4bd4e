#pragma once
// How the file list draws an item in each of its styles.
#include "controls/renaming.h"
#include <QPainter>
#include <QTextLayout>

namespace controls {

// Draws the items of one style: a fixed cell in the icon and list styles, and
// grid lines in the report when asked.
class FileListDelegate : public NameDelegate {
public:
    explicit FileListDelegate(QObject* parent) : NameDelegate(false, parent) {}
    bool large = true;
    bool report = false;
    bool grid = false;
    QSize cell;

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        NameDelegate::initStyleOption(option, index);
        if (large) {
            option->decorationPosition = QStyleOptionViewItem::Top;
            option->decorationAlignment = Qt::AlignHCenter | Qt::AlignTop;
            option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
            option->features |= QStyleOptionViewItem::WrapText;
            option->decorationSize = QSize(32, 32);
            option->text = twoLines(option->text, option->font, cell.width() - 6);
        } else {
            option->decorationSize = QSize(16, 16);
        }
        if (report) option->state &= ~QStyle::State_HasFocus; // the view frames the whole row
    }
    // The name under a large icon: wrapped once, the rest elided, so that it
    // never runs into the row below.
    static QString twoLines(const QString& text, const QFont& font, int width) {
        QTextLayout layout(text, font);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrap);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (!first.isValid()) {
            layout.endLayout();
            return text;
        }
        first.setLineWidth(width);
        const int cut = first.textLength();
        layout.endLayout();
        if (cut >= text.size()) return text;
        const QFontMetrics fm(font);
        return text.left(cut).trimmed() + QChar::LineSeparator +
               fm.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, width);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!report && cell.isValid()) return cell;
        return NameDelegate::sizeHint(option, index);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        NameDelegate::paint(painter, option, index);
        if (report && grid) {
            painter->save();
            painter->setPen(option.palette.color(QPalette::Midlight).darker(115));
            const QRect r = option.rect;
            painter->drawLine(r.topRight(), r.bottomRight());
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            painter->restore();
        }
    }
};

} // namespace controls
