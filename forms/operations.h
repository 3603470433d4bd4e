#pragma once
// The options the dialogs and the shell's paste run the file operation core
// with. The program leaves the seam empty; tests hook it to watch a window
// mid-operation.
#include "fileops/fileops.h"

namespace forms {

fileops::Seam& operationSeam();

fileops::Options dialogOptions();

} // namespace forms
