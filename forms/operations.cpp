/*
 * Supplies default options pointing at one static seam, which outlives every operation using it.
 */
#include "forms/operations.h"

namespace forms {

fileops::Seam& operationSeam() {
    static fileops::Seam seam;
    return seam;
}

fileops::Options dialogOptions() {
    fileops::Options options;
    options.seam = &operationSeam();
    return options;
}

} // namespace forms
