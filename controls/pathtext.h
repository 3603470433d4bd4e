#pragma once
#include <QByteArray>
#include <QString>

// A path or name as the user reads it; the bytes stay what the system uses.
QString displayName(const QByteArray& bytes);

// A short Russian phrase for a system error (errno).
QString errorReason(int error);
