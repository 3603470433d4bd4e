#include "shell/reader.h"
#include "shell/folders_p.h"
#include "shell/jobs.h"
#include "shell/memory.h"

#include <QTimer>

#include <utility>

namespace shell {

struct FolderReader::State {
    Job job;
    // Bumped by every start() and cancel(), on this thread: a handler of
    // batch() may start another read while the blocks are handed over.
    quint64 generation = 0;
    bool busy = false;
    // The read being handed over, batch by batch.
    std::vector<RowBlockPtr> pending;
    bool ok = true;
    int error = 0;
    QTimer deliver;
};

FolderReader::FolderReader(QObject* parent) : QObject(parent), d(std::make_unique<State>()) {
    // A read's blocks go over in one pass of the event loop: a receiver keeps
    // them as they are, so taking them all costs it next to nothing, and a
    // view that takes them at once lays itself out once.
    d->deliver.setSingleShot(true);
    d->deliver.setInterval(0);
    connect(&d->deliver, &QTimer::timeout, this, [this] {
        const quint64 gen = d->generation;
        std::vector<RowBlockPtr> parts = std::exchange(d->pending, {});
        for (RowBlockPtr& part : parts) {
            emit batch(std::exchange(part, {}));
            if (gen != d->generation) return; // a handler started another read
        }
        d->busy = false;
        emit finished(d->ok, d->error);
    });
}

FolderReader::~FolderReader() {
    d->job.cancel();
}

void FolderReader::start(const QByteArray& path, Listing what, bool hidden) {
    cancel();
    d->busy = true;
    emit started();
    d->job = startJob<detail::BatchedRead>(
        path, this,
        [path, what, hidden](JobControl<detail::BatchedRead>& job) {
            job.report(
                detail::readFolderBatches(path, what, hidden, [&] { return job.cancelled(); }));
            // The read's own records are gone now, and the rows of a folder
            // left meanwhile: their memory goes back to the system while the
            // list takes the rows.
            returnFreeMemory();
        },
        [this](const detail::BatchedRead& r) {
            d->pending = r.blocks;
            d->ok = r.ok;
            d->error = r.error;
            d->deliver.start();
        });
}

void FolderReader::cancel() {
    d->job.cancel();
    ++d->generation;
    d->deliver.stop();
    d->pending.clear();
    d->busy = false;
}

bool FolderReader::busy() const {
    return d->busy;
}

} // namespace shell
