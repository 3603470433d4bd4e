#pragma once
// What a folder holds, read back from disk with POSIX calls on raw bytes, so
// tests can say exactly which names exist afterwards and what they hold.
#include <map>
#include <set>
#include <string>

#include <sys/stat.h>

namespace disktree {

struct Entry {
    char kind = '?';   // f file, l link, d folder, p pipe, o other
    std::string bytes; // contents of a file, target of a link
    mode_t mode = 0;   // permission bits
    timespec atime{}, mtime{};
    std::map<std::string, std::string> xattrs; // user.* only
    long long blocks = 0;                      // 512-byte units allocated
};

// Relative path below the root -> entry; folders are walked, links not followed.
using Tree = std::map<std::string, Entry>;

Entry read(const std::string& path, bool followLink = false);
Tree snapshot(const std::string& root, const std::string& prefix = {});

// Readable listing of the differences, empty when the trees are equal.
// `mayBeRead` names entries whose access time may change (a source being read).
// Access times of links are never compared: following a link may touch it.
std::string diff(const Tree& expected, const Tree& actual,
                 const std::set<std::string>& mayBeRead = {});

// Printable form of path bytes (\xNN for anything outside printable ASCII).
std::string show(const std::string& bytes);

// With TV_TEST_USER=uid in the environment a test run as root goes on as
// that ordinary user, so that the cases of permissions are met as a user
// meets them; run so by an ordinary user it ends at once (exit 77, skipped),
// being the plain run again.
void becomeTestUser();

// Removes a tree whatever bytes its names hold (QTemporaryDir cannot decode all).
void removeTree(const std::string& root);

// Builders; each fails the process loudly if the system refuses.
void makeFile(const std::string& path, const std::string& bytes, mode_t mode = 0640,
              const std::map<std::string, std::string>& xattrs = {});
void setTimes(const std::string& path, timespec atime, timespec mtime, bool link = false);
void makeLink(const std::string& path, const std::string& target);
void makeFolder(const std::string& path, mode_t mode = 0755);
void makeFifo(const std::string& path);
// `depth` folders "d", each in the one before, below `path`, and a file "f"
// holding `bytes` in the deepest; made through descriptors, whatever the depth.
void makeChain(const std::string& path, int depth, const std::string& bytes);
// A file of `size` bytes holding data only at the given offsets (4 KiB each).
void makeSparse(const std::string& path, long long size, std::initializer_list<long long> at);

} // namespace disktree

// A test's main, with becomeTestUser() first.
#define DISKTREE_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char** argv) {                                                              \
        disktree::becomeTestUser();                                                                \
        QCoreApplication app(argc, argv);                                                          \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
