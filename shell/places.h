#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace shell {

// A node of the desktop namespace: a place or a folder below one.
struct Place {
    enum Kind { Desktop, Computer, Volume, Home, Folder, Trash };
    Kind kind = Folder;
    QByteArray path; // file-system path; empty for the computer, the Trash and a volume not mounted
    QString display; // display name
    bool hidden = false;
    // A volume's own: how it is found again, its icon, whether it can be ejected.
    QByteArray volume;
    QStringList icons;
    bool ejectable = false;

    bool hasPath() const { return kind != Computer && kind != Trash && !path.isEmpty(); }
    // The full path as the program reports it: the bytes, or the display
    // name (UTF-8) for a place without a file-system path.
    QByteArray fullPath() const { return hasPath() ? path : display.toUtf8(); }
    bool operator==(const Place&) const = default;
};

using Places = QVector<Place>;

// The desktop: "Рабочий стол", the XDG desktop folder or home where that
// does not exist.
Place desktop();
// The computer: "Компьютер", a place without a file-system path.
Place computer();
// The Trash: "Корзина", a place without a file-system path whose items are
// those of every Trash (shell/trashcan.h); it has no sub-folders.
Place trash();
QByteArray desktopPath();
QByteArray homePath();

// Children of a node, in order: for the desktop the computer ("Компьютер"),
// the Trash ("Корзина"), home ("Домашняя папка"), then the desktop folder's
// own sub-folders; for the
// computer its volumes (shell/volumes.h: "/" first, then by label, mounted or
// not); for anything else its sub-folders in name order. `ok` is false when
// the folder cannot be read.
Places children(const Place& node, bool hidden, bool* ok = nullptr);

// children() from the UI thread: read as a job (the computer's volumes come
// from GIO at once), the answer returned when the disk gives it within a
// short wait, else nothing, and `later` gets it on `context`'s thread.
struct Children {
    Places places;
    bool ok = true;
};
std::optional<Children> childrenSoon(const Place& node, bool hidden, QObject* context,
                                     std::function<void(const Children&)> later);

// The chain of places from the desktop down to `path` (the desktop first):
// under the desktop folder, under home, else under the computer's volume
// holding it.
Places chainTo(const QByteArray& path);

// Same node of the namespace: the computer, the Trash and the desktop by kind, two
// volumes by what finds them again (mounted or not), anything else by its
// path bytes.
bool samePlace(const Place& a, const Place& b);

// Whether `path` is `folder` or lies inside it.
bool isUnder(const QByteArray& path, const QByteArray& folder);

// The chain from the desktop down to `place` (the desktop first, `place` last).
Places chainFor(const Place& place);

// The place as a view shows it: the desktop for the desktop folder itself.
Place placeForPath(const QByteArray& path);

// Places whose name never changes and that are not deleted or cut: the
// desktop, the computer, the Trash, home, volumes, and the desktop's and home's own
// folders wherever they stand in the namespace.
bool isFixed(const Place& place);

// Whether the place's folder is still there (a place without a path always
// is). On the UI thread its disk is asked as a job; one that does not answer
// within a short wait counts as there.
bool placeExists(const Place& place);

// The place itself when it exists, else its nearest existing ancestor.
Place nearestExisting(const Place& place);

} // namespace shell
