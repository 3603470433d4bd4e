#include "shell/reader.h"
#include "shell/folders_p.h"
#include "shell/memory.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <utility>

namespace shell {

struct FolderReader::State {
    QThread thread;
    std::unique_ptr<QObject> worker; // lives on `thread`
    // Bumped by every start() and cancel(); work of an older generation is
    // dropped, on the worker as soon as it notices and on delivery for sure.
    std::shared_ptr<std::atomic<quint64>> generation = std::make_shared<std::atomic<quint64>>(0);
    bool busy = false;
    // The read being handed over, batch by batch.
    std::vector<RowBlockPtr> pending;
    bool ok = true;
    int error = 0;
    QTimer deliver;
};

FolderReader::FolderReader(QObject* parent) : QObject(parent), d(std::make_unique<State>()) {
    keepMemoryLean();
    d->worker = std::make_unique<QObject>();
    d->worker->moveToThread(&d->thread);
    d->thread.setObjectName(QStringLiteral("FolderReader"));
    d->thread.start();

    // A read's blocks go over in one pass of the event loop: a receiver keeps
    // them as they are, so taking them all costs it next to nothing, and a
    // view that takes them at once lays itself out once.
    d->deliver.setSingleShot(true);
    d->deliver.setInterval(0);
    connect(&d->deliver, &QTimer::timeout, this, [this] {
        const quint64 gen = d->generation->load();
        std::vector<RowBlockPtr> parts = std::exchange(d->pending, {});
        for (RowBlockPtr& part : parts) {
            emit batch(std::exchange(part, {}));
            if (gen != d->generation->load()) return; // a handler started another read
        }
        d->busy = false;
        emit finished(d->ok, d->error);
    });
}

FolderReader::~FolderReader() {
    d->generation->fetch_add(1);
    d->thread.quit();
    d->thread.wait();
    d->worker.reset();
}

void FolderReader::start(const QByteArray& path, Listing what, bool hidden) {
    const quint64 gen = d->generation->fetch_add(1) + 1;
    d->deliver.stop();
    d->pending.clear();
    d->busy = true;
    emit started();

    auto generation = d->generation;
    QPointer<FolderReader> self(this);
    QMetaObject::invokeMethod(
        d->worker.get(),
        [self, generation, gen, path, what, hidden] {
            if (generation->load() != gen) return;
            detail::BatchedRead r = detail::readFolderBatches(
                path, what, hidden, [&] { return generation->load() != gen; });
            // `self` is only looked at on its own thread; the reader waits for
            // this thread before it goes, so the queued call finds it or is dropped.
            if (generation->load() == gen)
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, gen, r = std::move(r)]() mutable {
                        if (!self || self->d->generation->load() != gen) return;
                        self->d->pending = std::move(r.blocks);
                        self->d->ok = r.ok;
                        self->d->error = r.error;
                        self->d->deliver.start();
                    },
                    Qt::QueuedConnection);
            // The read's own records are gone now, and the rows of a folder
            // left meanwhile: their memory goes back to the system while the
            // list takes the rows.
            returnFreeMemory();
        },
        Qt::QueuedConnection);
}

void FolderReader::cancel() {
    d->generation->fetch_add(1);
    d->deliver.stop();
    d->pending.clear();
    d->busy = false;
}

bool FolderReader::busy() const {
    return d->busy;
}

} // namespace shell
