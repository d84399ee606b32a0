#pragma once
// The one-line input dialog TOSzukH ("Szukaj" unless the caller gives another
// caption), shared by both programs: one line of text under a per-call key
// filter, "&Zapisz    " (OK) and "&Anuluj     " (Cancel, which empties the edit).
// The answer goes into the caller's working context as DialogConfirmed and
// DialogText.
#include <string>

#include "platform/ui/InputRules.h"

namespace qz::shared {

// The key filter of a mode: 1 and 3 "," becomes "."; 2 also a-z become A-Z
// (Polish letters pass); 4 digits and A-Z pass, a-z become A-Z, anything else is
// refused (the keyboard stays in the line); 5 as 4 and "-" passes; 0 and above 5
// no filter.
qz::ui::CharRule InputLineRule(int mode);

struct InputLineAnswer {
    bool confirmed = false;  // closed with OK
    std::string text;        // the typed line; empty after Cancel
};

// Shows the dialog through the dialog port: key-filter mode, window caption,
// label of the framed group, initial text, maximum length, edit width in pixels.
InputLineAnswer ShowInputLineDialog(int mode, const std::string& caption, const std::string& label,
                                    const std::string& text, int maxLength, int width);

// The same, written into a working context (DialogConfirmed, DialogText).
template <class Context>
void ShowInputLineDialog(Context& c, int mode, const std::string& caption, const std::string& label,
                         const std::string& text, int maxLength, int width) {
    const InputLineAnswer a = ShowInputLineDialog(mode, caption, label, text, maxLength, width);
    c.DialogConfirmed = a.confirmed;
    c.DialogText = a.text;
}

}  // namespace qz::shared
