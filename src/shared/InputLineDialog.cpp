/*
 * Picks a key filter by mode and runs a one-line input through the dialog port, turning the port's
 * optional result into a confirmed flag and a text.
 */
#include "shared/InputLineDialog.h"

#include "platform/ui/DialogPort.h"

namespace qz::shared {

qz::ui::CharRule InputLineRule(int mode) {
    switch (mode) {
    case 1:
    case 3: return qz::ui::CommaToDotRule(false);
    case 2: return qz::ui::CommaToDotRule(true);
    case 4: return qz::ui::SymbolRule(false);
    case 5: return qz::ui::SymbolRule(true);
    default: return {};
    }
}

InputLineAnswer ShowInputLineDialog(int mode, const std::string& caption, const std::string& label,
                                    const std::string& text, int maxLength, int width) {
    qz::ui::InputLineRequest r;
    r.caption = caption.empty() ? "Szukaj" : caption;
    r.label = label;
    r.text = text;
    r.maxLength = maxLength;
    r.width = width;
    r.rule = InputLineRule(mode);
    InputLineAnswer a;
    // Only a present value confirms: OK on an empty line gives true and "", while Cancel gives
    // false and drops the initial text as well.
    if (auto typed = qz::ui::Dialogs().InputLine(r)) {
        a.confirmed = true;
        a.text = *typed;
    }
    return a;
}

}  // namespace qz::shared
