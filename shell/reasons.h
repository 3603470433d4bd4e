#pragma once
#include <QString>

namespace shell {

// A short Russian reason for a system error, to follow "...: " in a message.
QString reasonText(int error);

} // namespace shell
