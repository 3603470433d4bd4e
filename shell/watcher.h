#pragma once
#include <QByteArray>
#include <QObject>
#include <memory>

namespace shell {

// Watches one folder (not its sub-folders) for entries created, deleted or
// renamed; a burst of changes is reported as few changed() signals. A folder
// removed or renamed away while watched reports gone(). watch() of another
// path ends the watching of the previous one; an empty path watches nothing.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    void watch(const QByteArray& path);
    QByteArray path() const;

signals:
    void changed();
    void gone();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace shell
