/*
 * Makes the dialogs' options, all pointing at one static seam that outlives them.
 */
#include "forms/operations.h"

fileops::Seam& operationSeam() {
    static fileops::Seam seam;
    return seam;
}

fileops::Options dialogOptions(bool followLink) {
    fileops::Options options;
    options.followLink = followLink;
    options.seam = &operationSeam();
    return options;
}
