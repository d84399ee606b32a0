#pragma once
// Walks every write point of one step of the program: the step is run once to count
// the writes, syncs, closes and renames it makes under a folder, then again on a
// fresh fixture for each point and each fault in turn: killed there (in a forked
// child, as a power cut would end it), an I/O error there once, a full disk from
// there on. After each faulted run the caller looks at what it left and runs the
// next start.
#include <functional>
#include <string>
#include <vector>

#include "support/FailingWrites.h"
#include "support/Roads.h"

namespace qz::test {

// True when one of the messages holds `fragment`.
bool Said(const std::vector<std::string>& said, const std::string& fragment);

// One faulted run of the step.
struct FaultedRun {
    WriteFault fault;
    int at;                          // the write point that failed
    bool fired = false;              // the fault happened (a kill ended the step)
    bool threw = false;              // the step ended with an exception
    std::vector<std::string> said;   // the messages the step showed (none after a kill)
};

// `lay(root)` lays out a fixture in an empty folder `root`; `step(root)` runs the
// step, its writes counted under `root`; `after(root, run)` looks at the faulted
// run's leftovers and runs the next start. Every case is traced with its fault and
// point. Returns the number of write points of the whole step.
int WalkWritePoints(const std::function<void(const std::string& root)>& lay,
                    const std::function<void(const std::string& root)>& step,
                    const std::function<void(const std::string& root, const FaultedRun& run)>& after,
                    const std::vector<WriteFault>& faults = {WriteFault::Kill, WriteFault::IoErrorOnce,
                                                             WriteFault::DiskFull});

// Runs `step` in a forked child that is killed (as a power cut would end it) at the
// `at`-th call under `folder` that FailingWrites counts as `counted` says; the child's
// messages are let pass. True when the kill ended the step there.
bool KilledAt(const std::string& folder, int at, CountedCalls counted, const std::function<void()>& step);

}  // namespace qz::test

namespace qz::test {

// The side files and folders (".qzside") under `folder`, at any depth.
std::vector<std::string> SideEntries(const std::string& folder);

}  // namespace qz::test

namespace qz::test {

// What a faulted run (other than a kill) must leave under `root`: no side file of
// the step, and, when the table is not in place, its failure said (a message that
// holds `fragment`, or with an empty fragment an exception of the step).
void ExpectFailureSaid(const FaultedRun& run, const std::string& root, bool tableThere, const std::string& fragment);

}  // namespace qz::test

namespace qz::test {

// A save of files over older ones (a file, or a file and its companion saved as a
// pair) walked through its write points (WalkWritePoints): after each fault every
// name holds its older file byte for byte or its new file whole, never none; the
// names hold the same save unless the run said so (a message holding `mixSaid`) or
// was killed; a run that left an older file said it failed (`failSaid`) unless it
// was killed, and one that left a new file never said the older ones stayed
// (`keptSaid`); only a kill leaves something beside them; and the next save puts
// every new file in place and leaves nothing beside them. A new file is compared
// with a save of the same fixture, its time stamps (yyyy-mm-ddThh:mm:ss) aside.
struct SavedOverOlder {
    std::function<void(const std::string& root)> lay;  // the fixture, the older files included
    std::function<void(const std::string& root)> save;
    std::function<std::vector<std::string>(const std::string& root)> names;  // the saved files' paths
    std::vector<std::string> older;  // what each name holds before the save
    std::string failSaid;
    std::string keptSaid;
    std::string mixSaid;
};
void ExpectOlderOrNewUnderEachName(const SavedOverOlder& walk);

}  // namespace qz::test

namespace qz::test {

// A file that one writer alone writes (under the company's lock), `name` in a
// folder, written over an older one by `write(folder)` and killed at each of its
// write points (WalkWritePoints): the next write puts the new file in place and
// removes every side file a killed one left beside it, and only those: a side
// file of another name in the folder stays.
void ExpectNextWriteRemovesWhatAKilledOneLeft(const std::string& name,
                                              const std::function<void(const std::string& folder)>& write);

}  // namespace qz::test
