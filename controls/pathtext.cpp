#include "controls/pathtext.h"

#include "shell/paths.h"
#include "shell/reasons.h"

QString displayName(const QByteArray& bytes) {
    return shell::decodeName(bytes);
}

QString errorReason(int error) {
    return shell::reasonText(error);
}
