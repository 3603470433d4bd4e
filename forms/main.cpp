/*
 * Builds the main window and answers its events. The constructor places the controls at fixed
 * pixel positions, hands their edges to Anchors and joins the folder tree, the folder combo and
 * the file list through ViewLink. A change in the list enables the copy, move and delete buttons,
 * which open the other windows found through windows(). Closing the window, the Quit button and
 * the end of the session all lead to openQuit, which shows the countdown window instead of ending
 * the program. The clock is a single-shot timer that Timer1Timer arms again on each run.
 */
#include "forms/main.h"

#include "controls/anchors.h"
#include "controls/filelist.h"
#include "controls/foldercombo.h"
#include "controls/foldertree.h"
#include "controls/groupbox.h"
#include "controls/pathtext.h"
#include "controls/viewlink.h"
#include "forms/about.h"
#include "forms/commands.h"
#include "forms/copy.h"
#include "forms/delete.h"
#include "forms/formkit.h"
#include "forms/formset.h"
#include "forms/move.h"
#include "forms/quit.h"
#include "look/pictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QListView>
#include <QLocale>
#include <QRadioButton>
#include <QSessionManager>
#include <QTimer>

namespace forms {

using namespace controls;

namespace {
// The client size that the pixel positions in the constructor are meant for; the frame and Anchors
// must both get this same size.
constexpr QSize kClient(792, 566);
}

// Takes the system's long time format and cuts it down: "h:mm:ss AP t" loses its "t" and then the
// space left at the end, giving "h:mm:ss AP".
QString clockText(const QTime& time) {
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The long format carries a time zone ("t"); the clock shows none.
    format.remove(QLatin1Char('t'));
    format = format.trimmed();
    // A format without seconds, such as "HH:mm", is replaced as a whole, because the clock changes
    // every second.
    if (!format.contains(QLatin1Char('s'))) format = QStringLiteral("HH:mm:ss");
    return locale.toString(time, format);
}

TKorvane::TKorvane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Korvane"));
    setWindowTitle(QStringLiteral("Тарвидон"));
    setWindowIcon(look::programIcon());
    look::applyFrame(this,
                     {look::Frame::Sizeable, kClient, false, true, Qt::black, QSize(526, 478)});
    // Has to exist before the first add below.
    anchors_ = new Anchors(this, kClient);
    using A = Anchors;

    BKGRNDImage = kit::background(this);
    const QPixmap icon32 = look::programIcon().pixmap(32, 32);
    Image2 = kit::picture(this, {4, 1, 32, 32}, icon32);
    Image3 = kit::picture(this, {4, 531, 32, 32}, icon32);
    anchors_->add(Image3, A::Left | A::Bottom);
    Image4 = kit::picture(this, {752, 528, 32, 32}, icon32);
    anchors_->add(Image4, A::Right | A::Bottom);
    Label1 = kit::label(this, {39, 0}, QStringLiteral("Тарвидон"), look::TextStyle::MainTitle);
    Label4 = kit::label(this, {47, 535}, QStringLiteral("Label4"), look::TextStyle::Clock);
    anchors_->add(Label4, A::Left | A::Bottom);
    Image19 = kit::picture(this, {752, 0, 32, 32}, icon32);
    anchors_->add(Image19, A::Top | A::Right);
    Label6 =
        kit::label(this, {558, 531}, QStringLiteral("© Тарвидон, 2026"), look::TextStyle::Prompt);
    anchors_->add(Label6, A::Right | A::Bottom);
    // Made empty at y 704, 816 and 928, while the client area starts 566 high, so the window must
    // grow past 704 before the first of them can come into view.
    Image75 = kit::picture(this, {0, 704, 128, 128}, {});
    Image76 = kit::picture(this, {0, 816, 128, 128}, {});
    Image77 = kit::picture(this, {400, 928, 128, 128}, {});
    for (QLabel* image : {Image75, Image76, Image77})
        anchors_->add(image, A::Top | A::Right);
    // Below the window's first size: decoded once the splash is up.
    QTimer::singleShot(0, this, [this] {
        // Fetched once for the three labels, which then share the pixmap's data.
        const QPixmap large = look::largeEmblem();
        for (QLabel* image : {Image75, Image76, Image77})
            image->setPixmap(large);
    });
    RLab = kit::label(this, {329, 3}, QStringLiteral("®"), look::TextStyle::Trademark);

    Dirs = new FolderTree(this);
    Dirs->setGeometry(32, 64, 225, 440);
    look::apply(Dirs, look::TextStyle::ListText);
    Dirs->setWatching(true);
    anchors_->add(Dirs, A::Left | A::Top | A::Bottom);
    Drives = new FolderCombo(this);
    Drives->setGeometry(32, 40, 226, 22);
    Files = new FileList(this);
    Files->setGeometry(259, 40, 387, 464);
    look::apply(Files, look::TextStyle::SystemText);
    Files->setWatching(true);
    anchors_->add(Files, A::Left | A::Top | A::Right | A::Bottom);
    // Takes pointers to the three views, so it is made after them.
    Link = new ViewLink(Dirs, Drives, Files, this);
    Link->bindKeys(this);
    const QString selector = QStringLiteral("Выбор папки");
    // The drop-down list and the widget around it are separate from the combo itself, so each gets
    // the same name and description.
    for (QWidget* w :
         std::initializer_list<QWidget*>{Drives, Drives->view(), Drives->view()->parentWidget()})
        kit::describe(w, selector,
                      QStringLiteral("Текущая папка; в списке рабочий стол, диски "
                                     "и папки до текущей"));
    kit::describe(Dirs, QStringLiteral("Дерево папок"),
                  QStringLiteral("Выбранная папка показывается в списке файлов"));
    // The table, made later, is named as the list.
    for (QWidget* w : std::initializer_list<QWidget*>{Files, Files->listView()})
        kit::describe(w, QStringLiteral("Список файлов"),
                      QStringLiteral("Файлы текущей папки; выбранный файл можно "
                                     "скопировать, переместить или удалить"));
    connect(Files, &FileList::change, this, &TKorvane::FilesChange);

    CopyIn = kit::button(this, {649, 88, 142, 22}, QStringLiteral("Копировать в..."));
    MoveIn = kit::button(this, {650, 128, 141, 22}, QStringLiteral("Переместить в..."));
    Del = kit::button(this, {651, 168, 140, 22}, QStringLiteral("Удалить"));
    SpeedButton1 = kit::button(this, {648, 442, 143, 22}, QStringLiteral("О программе..."));
    Quit = kit::button(this, {650, 482, 141, 22}, QStringLiteral("Выход"));
    RefreshDir = kit::button(this, {31, 506, 129, 22}, QStringLiteral("Обновить папку"));
    for (FlatButton* b : {CopyIn, MoveIn, Del})
        anchors_->add(b, A::Top | A::Right);
    for (FlatButton* b : {SpeedButton1, Quit})
        anchors_->add(b, A::Right | A::Bottom);
    anchors_->add(RefreshDir, A::Left | A::Bottom);
    kit::describe(CopyIn, {}, QStringLiteral("Копировать выбранный файл в другую папку"));
    kit::describe(MoveIn, {}, QStringLiteral("Переместить выбранный файл в другую папку"));
    kit::describe(Del, {}, QStringLiteral("Удалить выбранный файл"));
    kit::describe(SpeedButton1, {}, QStringLiteral("Сведения о программе"));
    kit::describe(Quit, {}, QStringLiteral("Выйти из программы"));
    kit::describe(RefreshDir, {},
                  QStringLiteral("Заново прочитать папки внутри выбранной в дереве папки"));
    // The buttons stay off until the list reports a change through FilesChange. This must follow
    // the creation of all three, whose pointers it uses.
    setActionsEnabled(false);
    connect(CopyIn, &FlatButton::clicked, this, &TKorvane::CopyInClick);
    connect(MoveIn, &FlatButton::clicked, this, &TKorvane::MoveInClick);
    connect(Del, &FlatButton::clicked, this, &TKorvane::DelClick);
    connect(SpeedButton1, &FlatButton::clicked, this, &TKorvane::SpeedButton1Click);
    connect(Quit, &FlatButton::clicked, this, &TKorvane::QuitClick);
    connect(RefreshDir, &FlatButton::clicked, this, &TKorvane::RefreshDirClick);

    GroupBox1 = new GroupBox(QStringLiteral("Вид"), this);
    GroupBox1->setGeometry(651, 192, 138, 121);
    look::apply(GroupBox1, look::TextStyle::Body);
    // The box fills its own area, in the black set below, so the background picture does not show
    // through behind the captions.
    GroupBox1->setAutoFillBackground(true);
    {
        // A copy of the palette, so the new colour counts only once setPalette hands it back.
        QPalette pal = GroupBox1->palette();
        pal.setColor(QPalette::Window, Qt::black);
        GroupBox1->setPalette(pal);
    }
    // Keeps the marks to the left of their captions even where the system language runs from right
    // to left.
    GroupBox1->setLayoutDirection(Qt::LeftToRight);
    anchors_->add(GroupBox1, A::Top | A::Right);
    // The common parent is what makes the radio buttons exclude one another: checking one unchecks
    // the one before it.
    auto radio = [this](QRect g, const QString& caption) {
        auto* r = new QRadioButton(caption, GroupBox1);
        r->setGeometry(g);
        look::apply(r, look::TextStyle::Body);
        return r;
    };
    auto check = [this](QRect g, const QString& caption) {
        auto* c = new QCheckBox(caption, GroupBox1);
        c->setGeometry(g);
        look::apply(c, look::TextStyle::Body);
        return c;
    };
    vsIcons = radio({8, 16, 113, 17}, QStringLiteral("Иконки"));
    vsLists = radio({8, 32, 113, 17}, QStringLiteral("Список"));
    vsSmall = radio({8, 48, 117, 17}, QStringLiteral("Маленькие иконки"));
    // Set in at x 32 against 8 for the radio buttons, the two check boxes sit below vsRep, whose
    // table view they belong to.
    ShowColumns = check({32, 80, 85, 17}, QStringLiteral("Заголовок"));
    Grid = check({32, 96, 92, 17}, QStringLiteral("Сетка"));
    vsRep = radio({8, 64, 113, 17}, QStringLiteral("Таблица"));
    // Set before the toggled signals are connected, so these first marks run no handler and the
    // list keeps the style and headers it was created with.
    vsIcons->setChecked(true);
    ShowColumns->setChecked(true);
    // Both options go with the table view alone, and the first choice is icons; setViewStyle keeps
    // this rule from here on.
    ShowColumns->setEnabled(false);
    Grid->setEnabled(false);
    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back.
    QWidget::setTabOrder(Drives, Dirs);
    QWidget::setTabOrder(Dirs, Files);
    QWidget::setTabOrder(Files, vsIcons);
    QWidget::setTabOrder(vsIcons, vsLists);
    QWidget::setTabOrder(vsLists, vsSmall);
    QWidget::setTabOrder(vsSmall, ShowColumns);
    QWidget::setTabOrder(ShowColumns, Grid);
    QWidget::setTabOrder(Grid, vsRep);
    // On being checked, whether by a click, the keys or a screen reader's
    // "toggle" (which does not click).
    const std::pair<QRadioButton*, void (TKorvane::*)()> styles[] = {
        {vsIcons, &TKorvane::vsIconsClick},
        {vsLists, &TKorvane::vsListsClick},
        {vsSmall, &TKorvane::vsSmallClick},
        {vsRep, &TKorvane::vsRepClick}};
    // A change of choice emits toggled twice, off for the old button and on for the new one; the
    // test on the flag lets only the new one set the style. The handler is captured by an
    // initializer because a structured binding could not be captured by name before C++20.
    for (const auto& [button, handler] : styles)
        connect(button, &QRadioButton::toggled, this, [this, handler = handler](bool on) {
            if (on) (this->*handler)();
        });
    connect(ShowColumns, &QCheckBox::toggled, this, &TKorvane::ShowColumnsClick);
    connect(Grid, &QCheckBox::toggled, this, &TKorvane::GridClick);

    Drives->setFocus(); // the first control in tab order has the focus at first activation

    // The clock runs from creation. It is re-armed for just after each whole
    // second instead of polling, so the idle program stays asleep.
    Timer1 = new QTimer(this);
    // Does not repeat by itself: Timer1Timer must start it again each time or the clock stops.
    Timer1->setSingleShot(true);
    // A coarse timer may be 5 percent off, about 50 ms in a wait of one second, and could fire
    // before the second has turned.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TKorvane::Timer1Timer);
    // Fires on the first pass of the event loop, which replaces the placeholder text of Label4.
    Timer1->start(0);

    // A log-off or shut-down is refused like any other close.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // The session manager lets a program cancel only after granting it interaction. Where it
        // does not, the quit window is still opened.
        if (manager.allowsInteraction()) manager.cancel();
        FormCloseQuery();
    });

    // The context menus, rename in place and properties on the list and the tree.
    attachItemCommands(this, Files, {Dirs});
}

void TKorvane::setActionsEnabled(bool on) {
    CopyIn->setEnabled(on);
    MoveIn->setEnabled(on);
    Del->setEnabled(on);
}

void TKorvane::Timer1Timer() {
    const QTime now = QTime::currentTime();
    Label4->setText(clockText(now));
    Label4->setAccessibleName(QStringLiteral("Текущее время: ") + Label4->text());
    // Counts from the time just shown: at 250 ms past the second the wait is 752 ms, which ends 2
    // ms into the next one. The extra 2 ms keep the timer from firing just short of the second and
    // showing the old time again.
    Timer1->start(1000 - now.msec() + 2);
}

void TKorvane::CopyInClick() {
    windows().CopyForm->show();
}
void TKorvane::MoveInClick() {
    windows().MoveForm->show();
}
void TKorvane::SpeedButton1Click() {
    windows().AboutForm->show();
}
void TKorvane::QuitClick() {
    openQuit();
}

void TKorvane::FilesChange() {
    setActionsEnabled(true);
}

void TKorvane::DelClick() {
    // With nothing selected there is no file to ask about, so the window stays closed.
    if (Files->selectedIndex() == -1) return;
    TDelForm* d = windows().DelForm;
    d->show();
    // The label starts at x 8 in a client area 377 wide, so a width of 361 leaves 8 pixels on the
    // right as well: 8 + 361 + 8 = 377. The width is set before the text that has to wrap in it.
    d->lblD->setWrapWidth(361);
    // The raw path is stored for the deletion, while the question shows it through displayName.
    // TDelForm acts on this copy, so a later change of selection does not alter what Yes deletes.
    d->path = Files->itemPath(Files->selectedIndex());
    d->lblD->setText(QStringLiteral("Вы хотите удалить файл ") + displayName(d->path) +
                     QLatin1Char('?'));
    // Gives the question to screen readers as the description of the window; it must follow
    // setText to carry the new file's name.
    kit::describe(d, {}, d->lblD->text());
}

void TKorvane::RefreshDirClick() {
    Dirs->refreshSelected();
}

// Column headers and grid lines can be switched only in the table view. Their check marks survive
// a change to another style, as only the enabled state is touched here.
void TKorvane::setViewStyle(int style) {
    Files->setViewStyle(static_cast<FileList::ViewStyle>(style));
    const bool report = style == FileList::Report;
    ShowColumns->setEnabled(report);
    Grid->setEnabled(report);
}

void TKorvane::vsIconsClick() {
    setViewStyle(FileList::LargeIcons);
}
void TKorvane::vsSmallClick() {
    setViewStyle(FileList::SmallIcons);
}
void TKorvane::vsListsClick() {
    setViewStyle(FileList::List);
}
void TKorvane::vsRepClick() {
    setViewStyle(FileList::Report);
}
void TKorvane::ShowColumnsClick() {
    Files->setShowColumnHeaders(ShowColumns->isChecked());
}
void TKorvane::GridClick() {
    Files->setGridLines(Grid->isChecked());
}

void TKorvane::FormCloseQuery() {
    openQuit();
}

// May be called while a countdown is already running: at 12, say, the text and the counter both go
// back to 30 and the timer keeps its beat.
void TKorvane::openQuit() {
    TQuitForm* q = windows().QuitForm;
    q->show();
    q->QLab->setText(quitCountdownText(30));
    // Enabling a running timer would restart its current second.
    if (!q->QTimer->isActive()) q->QTimer->start();
    // Must match the number given to quitCountdownText above, or the window would show one count
    // and hold another.
    QuitCountdown = 30;
}

// A close event arrives accepted, so without ignore the window would close. The program ends
// through requestTermination, which sends no close events.
void TKorvane::closeEvent(QCloseEvent* event) {
    event->ignore();
    FormCloseQuery();
}

} // namespace forms
