#pragma once
// Stands in for a failing disk at one chosen point. While a FailingWrites lives, the
// process's writes, syncs, closes and renames of files under one folder are counted,
// and the N-th of them fails: with an I/O error once (EIO, the calls after it succeed
// again), or with a full disk from that call on (ENOSPC for every later write, sync and
// rename; a close still closes its descriptor but reports the error).
//
// It works by interposing the C library's system-call wrappers in the test program, so
// it sees what SQLite, Qt and the project's own code do through them. Writes made inside
// the C library's stdio (fwrite, fclose) do not pass through the interposed wrappers:
// for those, FileSizeLimit stands in for a full disk.
//
// WriteFault::Kill stands in for a power cut or a kill: at the chosen call the process
// ends at once (SIGKILL) before the call is made; run the road in a forked child.
//
// A run with `failAt` 0 fails nothing and only counts: Calls() then gives the number
// of points a test can walk through one by one.
//
// CountedCalls::SyncsAndRenames counts only the syncs and the renames (a link
// counts as a rename), the folder's own sync among them: the points where what
// lies on the disk changes for good, for walks that kill a long step between its
// durable steps and not at each of its writes. A DiskFull fault then fails only
// those calls from the point on.
#include <string>

namespace qz::test {

enum class WriteFault { IoErrorOnce, DiskFull, Kill };
enum class CountedCalls { All, SyncsAndRenames };

class FailingWrites {
public:
    FailingWrites(std::string folder, int failAt, WriteFault fault = WriteFault::IoErrorOnce,
                  CountedCalls counted = CountedCalls::All);
    ~FailingWrites();
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    // Calls counted so far (the failing one included).
    int Calls() const;
    // True once the chosen call has failed.
    bool Fired() const;
    // Ends the fault early (the disk is "freed"); counting stops too.
    void Lift();
};

// While one lives, the process's renames with flags (renameat2 with RENAME_NOREPLACE
// or RENAME_EXCHANGE) fail with EINVAL before they are counted, as on a file system
// that offers only the plain rename.
class PlainRenamesOnly {
public:
    PlainRenamesOnly();
    ~PlainRenamesOnly();
    PlainRenamesOnly(const PlainRenamesOnly&) = delete;
    PlainRenamesOnly& operator=(const PlainRenamesOnly&) = delete;
};

// Called after every successful rename of the process (any folder, armed or not),
// with both names; for tests that act after a given file took its place. Returns the
// watch it replaces.
using RenameWatch = void (*)(const char* from, const char* to);
RenameWatch SetRenameWatch(RenameWatch watch);

}  // namespace qz::test
