#pragma once
// The type of a file whose name says nothing ("photo", "build"), from its
// first bytes, found off the UI thread for the rows a view draws.
#include "shell/jobs.h"
#include <QByteArray>
#include <QObject>
#include <QString>

namespace shell {

// The MIME type the content of a regular file shows ("image/png",
// "application/x-shellscript", "text/plain"); empty for anything else or a
// file that cannot be read. Reads its first 16 KiB, leaving its access time.
QString mimeByContent(const QByteArray& path);

// Answers mimeByContent() for each path asked, each as a job.
class ContentTyper : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void ask(const QByteArray& path);
    // Drops the questions not yet answered (the view moved on).
    void clear();

signals:
    void typed(const QByteArray& path, const QString& mime);

private:
    std::vector<Job> m_jobs; // asked and maybe not answered yet
};

} // namespace shell
