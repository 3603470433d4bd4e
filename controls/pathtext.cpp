#include "controls/pathtext.h"

#include "shell/paths.h"

QString displayName(const QByteArray& bytes) {
    return shell::decodeName(bytes);
}
