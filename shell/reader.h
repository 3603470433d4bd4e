#pragma once
#include "shell/folders.h"
#include "shell/rows.h"
#include <QObject>
#include <memory>

namespace shell {

// Reads one folder as a job and hands the sorted rows to the thread
// that owns the reader, in blocks that a Rows store keeps as they are.
// Starting a new read drops whatever an earlier one has not delivered yet.
class FolderReader : public QObject {
    Q_OBJECT
public:
    explicit FolderReader(QObject* parent = nullptr);
    ~FolderReader() override;

    void start(const QByteArray& path, Listing what, bool hidden);
    void cancel();
    bool busy() const;

signals:
    // First batch of a read comes after started(); batches are in name order,
    // each of Rows::BlockRows rows but the last, ready for Rows::append.
    void started();
    void batch(const shell::RowBlockPtr& rows);
    void finished(bool ok, int error);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace shell
