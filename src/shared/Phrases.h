#pragma once
// The year's phrase list (Dopisz.db, field DOPISZ): the descriptions proposed
// while the operator types, used by the document form, the chart of accounts and
// the contractor register of both programs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/ClientDataSet.h"

namespace qz::shared {

// The file of the phrase list in a year folder.
inline constexpr const char* PhraseListFile = "Dopisz.db";

// The text with every blank removed.
std::string WithoutBlanks(std::string_view text);

// The phrase a text adds to the phrase list: cut to 40 characters, one trailing
// blank dropped; nothing when that is empty or still ends with a blank.
std::optional<std::string> PhraseForList(std::string_view text);

// The phrase list of the year in a client dataset ordered by DOPISZ; the typed
// text narrows it.
class PhraseList {
public:
    PhraseList();
    // Loads Dopisz.db of the year folder (an empty list when the table is missing).
    void Open(const std::string& yearFolder);
    qz::data::ClientDataSet& DataSet() { return ds_; }

    struct Outcome {
        bool filtered = false;  // a filter is in force
        bool show = false;      // place the grid under the editor and show it
        bool hide = false;      // hide the grid (nothing matches a text of 3 or more)
        int rows = 0;           // rows the filter leaves
    };
    // FilterPhraseList: the phrases that contain the typed text (blanks removed),
    // compared without regard to letter case. The typed text is a value to look for,
    // never part of a filter expression. The grid shows only for 3 or more characters.
    Outcome Filter(std::string_view typed);
    // The phrases visible now, in order.
    std::vector<std::string> Visible() const;

    // AddPhraseToList: the phrase of the text (PhraseForList) is appended when the
    // list lacks it (letter case ignored). True when it was appended.
    bool Add(std::string_view text);
    // Writes the phrases appended since the list was loaded into Dopisz.db of the
    // year folder (created when missing); a phrase already there is left alone.
    // Throws the engine's error when the table cannot be written.
    void Save(const std::string& yearFolder);

private:
    qz::data::ClientDataSet ds_{"cdsSlowopisT"};
    std::string folded_;  // the typed text, case-folded
    std::vector<std::string> added_;
};

}  // namespace qz::shared
