#include "forms/progress.h"

#include "controls/animation.h"
#include "controls/busywait.h"
#include "controls/label.h"
#include "controls/progressbar.h"
#include "controls/progressfigures.h"
#include "forms/acopy.h"
#include "forms/amove.h"
#include "forms/formkit.h"
#include "forms/formset.h"
#include "look/frames.h"

#include <QWindow>

#include <atomic>

namespace progress {

namespace {

// The figures line lies below the clip, as wide as it; the bar right of
// Label1, ending with the clip.
constexpr QPoint FiguresPos(16, 85);
constexpr int FiguresWidth = 272;
constexpr QRect BarRect(136, 11, 152, 7);
// The figures change this often, and each change is painted at once.
constexpr qint64 RefreshMs = 250;
// An operation that has run this long takes the keys to its window, so that
// Esc stops it; a shorter one comes and goes without moving the focus.
constexpr qint64 TakeFocusMs = 500;

// Keeps a window's figures up to date from the counts its operation reports.
class FiguresView {
public:
    FiguresView(Label* text, ProgressBar* bar) : text_(text), bar_(bar) {
        text_->hide();
        bar_->hide();
        bar_->setValue(0);
        next_ = figures::Latest::now();
        estimate_.start(next_);
    }

    void update(const figures::Latest& latest) {
        const qint64 now = figures::Latest::now();
        if (now < next_) return;
        next_ = now + RefreshMs;
        figures::Counts counts;
        qint64 countedAt = 0;
        if (!latest.get(counts, countedAt)) return;
        estimate_.update(counts, countedAt, now);
        if (!estimate_.shown(now)) return;
        const QString line =
            figures::text(counts, estimate_.secondsLeft(), text_->fontMetrics(), FiguresWidth);
        if (line != text_->text()) {
            text_->setText(line);
            text_->setAccessibleDescription(line);
        }
        bar_->setValue(estimate_.permille());
        text_->show();
        bar_->show();
        text_->repaint();
        bar_->repaint();
    }

private:
    Label* text_;
    ProgressBar* bar_;
    figures::Estimate estimate_;
    qint64 next_;
};

} // namespace

void build(QWidget* window, const Layout& layout, Label*& label, Animation*& animation) {
    window->setObjectName(QString::fromLatin1(layout.formName));
    window->setWindowTitle(layout.caption);
    look::applyFrame(window, {look::Frame::Tool, layout.client, true, false, Qt::black, {}});
    label = new Label(layout.text, look::TextStyle::Body, window);
    label->move(layout.textPos);
    label->setBackground(Qt::black);
    animation = new Animation(window);
    animation->move(layout.clipPos);
    animation->setAccessibleName(layout.clipName);
    animation->open(look::clip(layout.clip));
    animation->play(1, layout.lastFrame);
}

void buildFigures(QWidget* window, const QString& barName, Label*& text, ProgressBar*& bar) {
    text = formkit::label(window, FiguresPos, QString(), look::TextStyle::Body);
    text->setBackground(Qt::black);
    text->hide();
    formkit::describe(text, QStringLiteral("Сделано и осталось"));
    bar = new ProgressBar(window);
    bar->setGeometry(BarRect);
    bar->hide();
    formkit::describe(bar, barName);
}

Window copyWindow() {
    TCopy_A* w = forms().Copy_A;
    return {w, w->CopyAn, w->Label2, w->CopyBar};
}

Window moveWindow() {
    TMove_A* w = forms().Move_A;
    return {w, w->MoveAn, w->Label2, w->MoveBar};
}

bool runShown(const Window& w, QWidget* owner, fileops::Options options,
              const std::function<void(const fileops::Options&)>& op) {
    FiguresView view(w.figures, w.bar);
    look::setOwner(w.window, owner);
    w.window->show();
    w.window->repaint();

    std::atomic<bool> cancel{false};
    figures::Latest latest;
    options.cancel = &cancel;
    options.progress = [&latest](const fileops::Progress& p) {
        latest.post({p.bytesDone, p.bytesTotal, p.itemsDone, p.itemsTotal});
    };
    const qint64 shownAt = figures::Latest::now();
    bool focused = false;
    const auto tick = [&] {
        view.update(latest);
        if (!focused && figures::Latest::now() - shownAt >= TakeFocusMs &&
            w.window->windowHandle() && w.window->windowHandle()->isExposed()) {
            w.window->activateWindow();
            focused = true;
        }
    };
    const Serving serving{w.clip, [&cancel] { cancel = true; }, tick};
    runServing(serving, [&] { op(options); });
    w.window->hide();
    return cancel;
}

} // namespace progress
