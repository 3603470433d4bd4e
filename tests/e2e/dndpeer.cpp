// dndpeer: another program at the other end of a drag, for the scenarios.
//
//   dndpeer source RESULT [move] PATH...
//     A window whose drag carries the paths as file URIs, every byte outside
//     the unreserved set escaped as file managers write them; it proposes a
//     copy, or a move when asked. The action the target took goes into the
//     file RESULT ("copy", "move" or "none") once the drag is over.
//   dndpeer target OUTDIR [move]
//     A window that takes drops: the bytes of each format into
//     OUTDIR/<format, "/" as "_">, the actions offered into OUTDIR/offered,
//     and OUTDIR/done last. It answers with a copy, or with a move when
//     asked and offered; it changes no file itself.
//
// Both windows are titled "dndpeer".
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <cctype>
#include <memory>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray actionName(Qt::DropAction a) {
    return a == Qt::MoveAction ? "move" : a == Qt::CopyAction ? "copy" : "none";
}

QByteArray fileUri(const QByteArray& path) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out = "file://";
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class Source : public QWidget {
public:
    Source(QString result, bool move, QList<QByteArray> paths)
        : result_(std::move(result)), move_(move), paths_(std::move(paths)) {}

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || started_) return;
        started_ = true;
        auto* data = new QMimeData;
        QByteArray list;
        for (const QByteArray& p : paths_)
            list += fileUri(p) + "\r\n";
        data->setData(QStringLiteral("text/uri-list"), list);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done =
            drag->exec(Qt::CopyAction | Qt::MoveAction, move_ ? Qt::MoveAction : Qt::CopyAction);
        writeFile(result_, actionName(done));
    }

private:
    QString result_;
    bool move_;
    QList<QByteArray> paths_;
    bool started_ = false;
};

class Target : public QWidget {
public:
    Target(QString out, bool move) : out_(std::move(out)), move_(move) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { answer(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { answer(event); }
    void dropEvent(QDropEvent* event) override {
        for (const QString& format :
             {QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files"),
              QStringLiteral("text/plain")}) {
            if (!event->mimeData()->hasFormat(format)) continue;
            QString name = format;
            writeFile(out_ + QLatin1Char('/') + name.replace(QLatin1Char('/'), QLatin1Char('_')),
                      event->mimeData()->data(format));
        }
        QByteArray offered;
        for (Qt::DropAction a : {Qt::CopyAction, Qt::MoveAction})
            if (event->possibleActions() & a) offered += actionName(a) + " ";
        writeFile(out_ + QStringLiteral("/offered"), offered.trimmed());
        answer(event);
        writeFile(out_ + QStringLiteral("/done"), actionName(event->dropAction()));
    }

private:
    void answer(QDropEvent* event) {
        const bool move = move_ && (event->possibleActions() & Qt::MoveAction);
        event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    }

    QString out_;
    bool move_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QByteArray mode = argv[1];
    const QString where = QFile::decodeName(argv[2]);
    int next = 3;
    const bool move = argc > next && QByteArray(argv[next]) == "move";
    if (move) ++next;
    std::unique_ptr<QWidget> window;
    if (mode == "source") {
        QList<QByteArray> paths;
        for (int i = next; i < argc; ++i)
            paths.append(argv[i]);
        window = std::make_unique<Source>(where, move, paths);
    } else if (mode == "target") {
        window = std::make_unique<Target>(where, move);
    } else {
        return 2;
    }
    window->setWindowTitle(QStringLiteral("dndpeer"));
    window->resize(240, 160);
    window->show();
    return app.exec();
}
