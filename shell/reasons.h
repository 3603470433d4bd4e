#pragma once
#include <QString>

namespace shell {

// The one wording of why something failed: a short Russian phrase for a
// system error or one of the file operation core's own reasons, to follow
// "...: " in a message.
QString reasonText(int error);

} // namespace shell
