#pragma once
// The day's archive copy of a year (ARCHIWUM/<year>/<day>) stopped at its syncs and
// renames: a road of the program that archives is run unstopped, then killed at
// some of those points (in a forked child, as a power cut would end it) and run
// with the disk full from some of them on. After each, and after the next start,
// the day's folder must hold the older copy of the day whole or the new one whole
// (every table, the documents of the headers those of the lines), or, with no older
// copy, the new one or nothing; a failure must be said, and nothing be left aside.
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qz::test {

// The documents a table of `folder` names in its DOWOD field.
std::set<std::string> DocumentsOf(const std::string& folder, const std::string& file);

// A document written into the year's tables: its header (running and journal number
// `lp`) in `headers` and two lines in `lines`.
void AddDocument(const std::string& year, const std::string& headers, const std::string& lines, int lp,
                 const std::string& dowod);

struct ArchiveDayWalk {
    std::string days;                 // the year's archive folder, ARCHIWUM/<year> (existing)
    std::string day;                  // the day's folder in it
    std::string headers, lines;       // the tables whose documents must agree
    std::set<std::string> older;      // the documents of the day's older copy (none: no older copy)
    std::set<std::string> now;        // the documents the new copy takes
    std::function<void()> restore;    // lays the program folder out again, as before the road
    // The next start of the program and the road (which ends with the program
    // closed), every question answered Yes; the boxes said.
    std::function<std::vector<std::string>()> road;
    std::function<void()> nextStart;  // the next start, closed without an archive
    std::size_t tables = 0;           // the tables of a copy
    int kills = 6;                    // stops killed, spread over the points
    int full = 3;                     // stops by a full disk

    void Run() const;
};

}  // namespace qz::test
