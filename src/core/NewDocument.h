#pragma once
// New documents of the main window: the seventeen group commands under
// "&Nowy   <Ins>", the new-month question (StartNewDocument) and the numbering
// of a new document or of the internal purchase document that follows a
// WNT/WTT/IMP/IMPa/DTUn sale (AskNewDocumentNumber): the header and a first
// empty entry are appended to the data module's register and journal datasets.
#include <optional>
#include <string>

#include "core/EditDocument.h"

namespace qz::core {

// The new-document command of DocumentGroupCode (DocumentGroupCaption set by the
// caller): new-month questions, the number, the document form. Ends with the
// new (or the last) document focused and NewDocument cleared, whether the
// document was made or not.
void StartNewDocument(TDM& dm, WorkingContext& c, const DocumentCommandHost& host);

// A group command: sets DocumentGroupCode and DocumentGroupCaption (the caption
// its command shows, the group table's when none is given) and runs StartNewDocument.
void NewDocumentOfGroup(int group, TDM& dm, WorkingContext& c, const DocumentCommandHost& host,
                        const std::string& caption = {});

// Builds the number of a new document (DocumentGroupCode 10..80; under numbering
// per register and month through the number dialog) or of the internal purchase
// document (90..94), and on acceptance appends the header and the first entry.
// Sets CurrentDocumentNumber and DocumentNumberAccepted; returns the latter.
// A journal table that cannot be read refuses a new document (reported, nothing
// appended, no counter changed).
bool AskNewDocumentNumber(TDM& dm, WorkingContext& c);
// The highest entry number (IDNOTY) of the year: the stored entries and those that
// wait in the entries dataset (a document whose save failed keeps its numbers).
// Nothing when the journal table cannot be read (reported).
std::optional<int> HighestEntryNumber(TDM& dm, WorkingContext& c);

}  // namespace qz::core
