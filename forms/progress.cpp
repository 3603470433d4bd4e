#include "forms/progress.h"

#include "controls/animation.h"
#include "controls/busywait.h"
#include "controls/label.h"
#include "controls/progressbar.h"
#include "controls/progressfigures.h"
#include "forms/acopy.h"
#include "forms/adelete.h"
#include "forms/amove.h"
#include "forms/formkit.h"
#include "forms/formset.h"
#include "look/frames.h"

#include <QWindow>

#include <atomic>

namespace forms {

using namespace controls;

namespace progress {

namespace {

// The figures line lies just below the clip, as wide as it; the bar right
// of Label1, level with its middle, ending with the clip.
constexpr int FiguresGap = 1;
constexpr int BarLeft = 136, BarHeight = 7, BarDrop = 3;
// The figures change this often, and each change is painted at once.
constexpr qint64 RefreshMs = 250;
// An operation that has run this long takes the keys to its window, so that
// Esc stops it; a shorter one comes and goes without moving the focus.
constexpr qint64 TakeFocusMs = 500;
// A window shown without being painted waits strictly this long at most, so
// that a quick operation is over before it is drawn; a longer one is served
// like any other (the window manager's pings answered, Esc taken).
constexpr auto StrictMs = std::chrono::milliseconds(250);

// Keeps a window's figures up to date from the counts its operation reports.
class FiguresView {
public:
    FiguresView(Label* text, ProgressBar* bar, int width) : text_(text), bar_(bar), width_(width) {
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
            figures::text(counts, estimate_.secondsLeft(), text_->fontMetrics(), width_);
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
    int width_;
    figures::Estimate estimate_;
    qint64 next_;
};

} // namespace

// `label` and `animation` are references to the caller's pointers and are filled in here. The
// window is the parent of both controls and so deletes them.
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
    // The clip has to be loaded before it can be played.
    animation->open(look::clip(layout.clip));
    animation->play(1, layout.lastFrame);
}

void buildFigures(QWidget* window, const QString& barName, Label*& text, ProgressBar*& bar) {
    // Placed by what the window already holds: its Label1 and its clip.
    const QWidget* label = window->findChild<Label*>();
    const QWidget* clip = window->findChild<Animation*>();
    const QRect under = clip->geometry();
    text = kit::label(window, {under.left(), under.bottom() + 1 + FiguresGap}, QString(),
                      look::TextStyle::Body);
    text->setBackground(Qt::black);
    text->hide();
    kit::describe(text, QStringLiteral("Сделано и осталось"));
    bar = new ProgressBar(window);
    bar->setGeometry(BarLeft, label->y() + BarDrop, under.right() + 1 - BarLeft, BarHeight);
    bar->hide();
    kit::describe(bar, barName);
}

Window copyWindow() {
    TCopy_A* w = windows().Copy_A;
    return {w, w->CopyAn, w->Label2, w->CopyBar};
}

Window moveWindow() {
    TMove_A* w = windows().Move_A;
    return {w, w->MoveAn, w->Label2, w->MoveBar};
}

Window deleteWindow() {
    TDel_A* w = windows().Del_A;
    return {w, w->DelAn, w->Label2, w->DelBar};
}

End runShown(const Window& w, QWidget* owner, const QByteArray& where, fileops::Options options,
             std::function<void(const fileops::Options&)> op, Painted painted) {
    FiguresView view(w.figures, w.bar, w.clip->width());
    look::setOwner(w.window, owner);
    w.window->show();
    if (painted == Painted::AtOnce) w.window->repaint();

    // Shared with the operation's thread, which may outlive this call.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto latest = std::make_shared<figures::Latest>();
    options.cancel = cancel.get();
    options.progress = [latest](const fileops::Progress& p) {
        latest->post({p.bytesDone, p.bytesTotal, p.itemsDone, p.itemsTotal});
    };
    const qint64 shownAt = figures::Latest::now();
    bool focused = false;
    const auto tick = [&] {
        view.update(*latest);
        if (!focused && figures::Latest::now() - shownAt >= TakeFocusMs &&
            w.window->windowHandle() && w.window->windowHandle()->isExposed()) {
            w.window->activateWindow();
            focused = true;
        }
    };
    Serving serving{w.clip, [cancel] { *cancel = true; }, tick};
    if (painted == Painted::Later) serving.strictFor = StrictMs;
    const std::optional<bool> ended = runServing(serving, where, [op, options, cancel] {
        op(options);
        return true;
    });
    w.window->hide();
    if (!ended) return End::Left;
    return *cancel ? End::Stopped : End::Finished;
}

} // namespace progress

} // namespace forms
