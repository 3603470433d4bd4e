#pragma once
// Whether folders hold a sub-folder, found off the UI thread: the trees draw
// an expand button only where there is something to expand.
#include <QByteArray>
#include <QObject>
#include <memory>

namespace shell {

// Whether `path` holds a folder or a link to one (hidden ones count);
// false for a folder that cannot be read. Stops at the first one found.
bool hasSubfolder(const QByteArray& path);

// Answers hasSubfolder() for each path asked, one after another on a thread
// of its own, in the order asked.
class SubfolderProbe : public QObject {
    Q_OBJECT
public:
    explicit SubfolderProbe(QObject* parent = nullptr);
    ~SubfolderProbe() override; // drops what is waiting, waits for the one under way

    void ask(const QByteArray& path);

signals:
    void answered(const QByteArray& path, bool hasSubfolder);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace shell
