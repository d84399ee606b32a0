#pragma once
// Cloned documents: new documents of the settlement month made from a clone (a
// copy of a posted document's header in RejestrKlon.db whose entries are the
// cloned document's journal rows). The list window TNowyKlonHO and the
// confirmation dialog TONowyH call these; tests call them directly.
#include <functional>
#include <string>
#include <string_view>

#include "core/DataModule.h"
#include "core/WorkingContext.h"

namespace qz::documents {

// The title of a register group as the confirmation dialog shows it ("" for an
// unknown group); group 22 depends on the VAT payer flag ("0" payer) and the year.
std::string CloneGroupTitle(int group, std::string_view vatPayer, int year);

// The day of the new booking date: "01" for an empty date, else characters 9-10
// of the main list's date, lowered to lastDay when they compare above it.
std::string CloneBookingDay(std::string_view mainListDate, std::string_view lastDay);

// The new document's number from the clone's number and the counter text:
// yearly numbering ("0" and any unknown mode) group-mm-nnnnn + suffix, monthly
// ("1") group-mm- nnnn + suffix; the suffix is the clone number's last four characters.
std::string CloneDocumentNumber(std::string_view cloneNumber, std::string_view monthText, std::string_view counter,
                                std::string_view numberingMode);

// The counter of the new document in DialogText, as every new document is
// numbered: under yearly numbering NextDocumentLp; under monthly numbering the
// number after the higher of the month counter of DocumentGroupCode in NrRejMc.db
// (a group without a row gets one of zeros) and the highest number the register
// stores in that group and month, at most 9999 (the limit box at the limit). The
// stored counter is not raised here.
void NextCloneNumber(qz::core::WorkingContext& c);

// The answer of the confirmation dialog TONowyH.
struct CloneConfirmation {
    bool confirmed = false;
    bool copyAmounts = true;  // " &Kopiuj kwoty"
};

enum class CloneOutcome {
    NoClone,    // the list is empty
    Declined,   // "No" to the first question
    Cancelled,  // the confirmation dialog was cancelled: counters given back
    Refused,    // the number exists: counters given back, nothing appended
    Made,       // the header and entries were appended (NewDocument 1)
};

// The "&Dodaj Nowy Dowod" command on the data module's current clone. `confirm`
// shows TONowyH (the numbers and date are in the working context) and returns its
// answer. The register dataset is left filtered to the settlement month.
CloneOutcome NewDocumentFromClone(qz::core::TDM& dm, qz::core::WorkingContext& c,
                                  const std::function<CloneConfirmation()>& confirm);

// "&Kasuj klon": asks, then deletes the current clone row (the cloned document
// stays). False when the list is empty or the operator says No.
bool DeleteCurrentClone(qz::core::TDM& dm);

}  // namespace qz::documents
