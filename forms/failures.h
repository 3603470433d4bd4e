#pragma once
#include "fileops/fileops.h"

#include <QString>

// What the dialogs tell the user after an operation that did not happen.
namespace failures {

QString copyText(const QString& name, const QString& folder, const fileops::Result& result);
QString moveText(const QString& name, const QString& folder, const fileops::Result& result);
QString deleteText(const QString& path, const fileops::Result& result);

} // namespace failures
