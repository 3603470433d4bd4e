#pragma once
// Whether folders hold a sub-folder, found off the UI thread: the trees draw
// an expand button only where there is something to expand.
#include <QByteArray>
#include <QObject>

namespace shell {

// Whether `path` holds a folder or a link to one (hidden ones count);
// false for a folder that cannot be read. Stops at the first one found.
bool hasSubfolder(const QByteArray& path);

// Answers hasSubfolder() for each path asked, each as a job of its own: a
// folder that does not answer holds up no other.
class SubfolderProbe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void ask(const QByteArray& path);

signals:
    void answered(const QByteArray& path, bool hasSubfolder);
};

} // namespace shell
