#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>

namespace shell {

struct WatchLook;

// Watches one folder (not its sub-folders): entries created, deleted or
// renamed are reported by changed(), at once for the first change of a
// quiet folder, as few signals for a burst after it; the content and
// attributes of its entries (a file written, touched, chmod-ed) as
// itemsChanged() with their names, each at most twice a second. A folder
// removed or renamed away reports gone(), unless a folder stands under its
// name again a moment later: that one is watched, and changed() says so.
// Where the kernel has no inotify instance or watch left, the folder is
// looked at every couple of seconds instead: changed() when its entries
// changed, recheck() otherwise, for the view to look at the items it shows.
// In a folder of some 200,000 entries or more their own changes are not
// watched (the kernel's walk over them would freeze the program): recheck()
// comes every couple of seconds in place of itemsChanged().
// watch() of another path ends the watching of the previous one; an empty
// path watches nothing.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    void watch(const QByteArray& path);
    QByteArray path() const;
    // Looking every couple of seconds: the kernel could not watch the folder.
    bool polling() const;

signals:
    void changed();
    void itemsChanged(const QList<QByteArray>& names);
    void recheck();
    void gone();

private:
    struct State;
    std::unique_ptr<State> d;
    // Looks at the folder as a job (and with `arm` sets up a watch), then
    // `then`, unless another folder is watched by then.
    void look(bool arm, std::function<void(const WatchLook&)> then);
    void take(const WatchLook& look);
    void onEvents();
    void onSelfGone();
    void poll();
};

} // namespace shell
