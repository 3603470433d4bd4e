/*
 * Turns the clipboard's paths into one fileops::Batch, runs it and translates its result into a
 * PasteOutcome. Cut items are filtered and checked while the batch is built, so a refusal there
 * comes before anything has been moved. After the transfer the placed paths are copied out first,
 * whether or not it succeeded, and a failure is then put into words by its error code. The list of
 * names runs parallel to the batch's items, which is how the index of the failed item finds its
 * name.
 */
#include "shell/paste.h"
#include "shell/drop.h"
#include "shell/failures.h"
#include "shell/naming.h"
#include "shell/paths.h"

#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace shell {

namespace {

// A path below the pasted item as the user reads it: with the item's name.
QString shownBelow(const QByteArray& name, const std::string& below) {
    // An empty `below` stands for the item itself; "Фото" with "a/b.jpg" gives "Фото/a/b.jpg".
    return decodeName(below.empty() ? name : name + "/" + QByteArray::fromStdString(below));
}

// What stayed at the source of an incomplete move, a few names and a count.
QString keptList(const QByteArray& name, const std::vector<std::string>& kept) {
    constexpr int Shown = 5;
    QStringList names;
    for (size_t i = 0; i < kept.size() && i < Shown; ++i)
        names.append(QStringLiteral("«%1»").arg(shownBelow(name, kept[i])));
    QString out = names.join(QStringLiteral(", "));
    // Seven kept paths give five names and " и ещё 2"; exactly five give no tail.
    if (kept.size() > Shown) out += QStringLiteral(" и ещё %1").arg(kept.size() - Shown);
    return out;
}

} // namespace

PasteOutcome paste(const ClipboardFiles& files, const QByteArray& folder,
                   const fileops::Options& options) {
    PasteOutcome out;
    const QByteArray realFolder = realPath(folder);
    const QString shownFolder = decodeName(folder);
    if (realFolder.isEmpty()) {
        out.message =
            failureText(Failed::PasteInto, shownFolder, reasonText(errno ? errno : ENOENT));
        return out;
    }
    fileops::Batch batch;
    batch.folder = folder.toStdString();
    batch.move = files.cut;
    // Numbering goes on from a number already in the name: for n = 2, "a.txt" gives "a (2).txt"
    // and "a (2).txt" gives "a (3).txt".
    batch.rename = [](const std::string& name, bool isFolder, int n) {
        return numberedName(QByteArray::fromStdString(name), n, isFolder).toStdString();
    };
    QList<QByteArray> names; // as the user knows each item
    for (const QByteArray& source : files.paths) {
        const QByteArray item = itemPath(source);
        // Compared with the resolved folder, so a target reached through a link is recognized too.
        // Skipped items enter neither list, which keeps the indexes of `names` and batch.items
        // equal.
        if (files.cut && parentPath(item) == realFolder) continue; // already here
        if (files.cut) {
            const QString fixed = fixedReason(item);
            if (!fixed.isEmpty()) {
                out.message = failureText(Failed::Movable, decodeName(item), fixed);
                return out;
            }
        }
        const QByteArray name = fileName(item);
        names.append(name.isEmpty() ? source : name);
        batch.items.push_back({item.toStdString(), {}, false});
    }
    // Every item was a cut already in place, or there was none: a success with nothing pasted.
    if (batch.items.empty()) return out;

    const fileops::BatchResult r = fileops::transfer(batch, options);
    for (const std::string& placed : r.placed)
        out.pasted.append(QByteArray::fromStdString(placed));
    if (r) return out;
    const QByteArray name = names.value(qsizetype(r.index));
    const QString shown = decodeName(name);
    const int error = r.result.error;
    if (error == ECANCELED) {
        // The message stays empty, so `stopped` alone makes ok() false.
        out.stopped = true;
    } else if (error == fileops::SourceGone ||
               (error == fileops::Changed &&
                r.result.kept == std::vector<std::string>{std::string()})) {
        // A single empty path in `kept` means that the whole item stayed at the source. The last
        // placed path is examined to word the message for a file or a folder; lstat makes a link
        // count as a file.
        struct stat st;
        const bool isFolder = !out.pasted.isEmpty() &&
                              ::lstat(out.pasted.last().constData(), &st) == 0 &&
                              S_ISDIR(st.st_mode);
        out.message = movedAsCopyText(name, folder, isFolder, error);
    } else if (r.result.incomplete()) {
        out.message = failureText(Failed::MovedInPart, shown, shownFolder,
                                  keptList(name, r.result.kept), reasonText(error));
    } else if (error == fileops::IntoItself) {
        out.message = failureText(Failed::PasteIntoItself, shown);
    } else {
        out.message = failureText(files.cut ? Failed::Move : Failed::Copy,
                                  shownBelow(name, r.result.where), shownFolder, reasonText(error));
        // Added only when earlier items arrived, since the failure ends the batch but does not
        // take them back.
        if (!out.pasted.isEmpty())
            out.message += QStringLiteral(". Уже вставленное осталось на месте");
    }
    return out;
}

} // namespace shell
