/*
 * Puts copied or cut items into a folder one after another and words the outcome for the user.
 * paste() resolves the target folder once, then checks an item with lstat, asks freeName for a
 * name and hands the work to fileops. One fileops::Result carries the item's state through these
 * steps, so a failed early check skips the operation and ends in the same reporting branches as a
 * failed copy or move. Those branches go from the particular to the general, and each one ends the
 * whole paste.
 */
#include "shell/paste.h"
#include "shell/naming.h"
#include "shell/paths.h"
#include "shell/reasons.h"

#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace shell {

namespace {

// A path below the pasted item as the user reads it: with the item's name.
QString shownBelow(const QByteArray& name, const std::string& below) {
    return decodeName(below.empty() ? name : name + "/" + QByteArray::fromStdString(below));
}

// What stayed at the source of an incomplete move, a few names and a count.
QString keptList(const QByteArray& name, const std::vector<std::string>& kept) {
    // At most five names are spelled out: a move that left 7 entries behind lists five of them and
    // then "и ещё 2".
    constexpr int Shown = 5;
    QStringList names;
    for (size_t i = 0; i < kept.size() && i < Shown; ++i)
        names.append(QStringLiteral("«%1»").arg(shownBelow(name, kept[i])));
    QString out = names.join(QStringLiteral(", "));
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
        out.message = QStringLiteral("Не удалось вставить в папку «%1»: %2")
                          .arg(shownFolder, reasonText(errno ? errno : ENOENT));
        return out;
    }
    fileops::Options each = options;
    for (const QByteArray& source : files.paths) {
        const QByteArray name = fileName(source);
        struct stat st;
        fileops::Result r;
        if (name.isEmpty())
            r.error = EINVAL;
        else if (::lstat(source.constData(), &st) != 0)
            r.error = errno;
        // `r` is tested first because `st` is filled only when lstat succeeded. lstat does not
        // follow links, so a link to a folder is not a folder here.
        const bool isFolder = r && S_ISDIR(st.st_mode);
        // Only the parent is resolved, not the item, so a cut symbolic link is judged by where the
        // link stands and not by its target.
        if (r && files.cut && parentPath(realPath(parentPath(source)) + "/" + name) == realFolder)
            continue; // already here

        // A name taken meanwhile moves on to the next free one.
        QByteArray dest;
        for (int attempt = 0; r && attempt < 100; ++attempt) {
            const QByteArray free = freeName(folder, name, isFolder);
            if (free.isEmpty()) {
                r.error = EEXIST;
                break;
            }
            dest = joinPath(folder, free);
            r = files.cut ? fileops::move(source.toStdString(), dest.toStdString(), each)
                          : fileops::copy(source.toStdString(), dest.toStdString(), each);
            each.tidy = false; // the destination folder needs it once
            if (r.error != EEXIST || !r.where.empty()) break;
        }
        // Tested before the other branches because an incomplete move carries an error too, yet
        // its folder did arrive: dest has to be recorded as pasted.
        if (r.incomplete()) {
            out.pasted.append(dest);
            out.message = QStringLiteral("Папка «%1» перемещена в папку «%2» не вся: на старом "
                                         "месте остались %3 (%4)")
                              .arg(decodeName(name), shownFolder, keptList(name, r.kept),
                                   reasonText(r.error));
            return out;
        }
        if (r.error == ECANCELED) {
            out.stopped = true;
            return out;
        }
        if (r.error == fileops::IntoItself) {
            out.message =
                QStringLiteral("Нельзя вставить папку «%1» в неё саму").arg(decodeName(name));
            return out;
        }
        if (!r) {
            // An item without a name, such as "/", is shown by its full source path instead.
            out.message =
                (files.cut ? QStringLiteral("Не удалось переместить «%1» в папку «%2»: %3")
                           : QStringLiteral("Не удалось скопировать «%1» в папку «%2»: %3"))
                    .arg(shownBelow(name.isEmpty() ? source : name, r.where), shownFolder,
                         reasonText(r.error));
            if (!out.pasted.isEmpty())
                out.message += QStringLiteral(". Уже вставленное осталось на месте");
            return out;
        }
        out.pasted.append(dest);
    }
    return out;
}

} // namespace shell
