#pragma once
// Tests that mount file systems do it in a mount namespace of their own, so
// that other tests (and other runs of the suite on the machine) never see
// their mounts, and the mounts go with the process whatever happens.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fx {

// Before main, while the process has one thread (a namespace cannot be left
// by a thread alone). Without root it fails, and the mounts are made where
// the test runs.
inline bool enterPrivateMounts() {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
inline const bool privateMounts = enterPrivateMounts();

} // namespace fx
