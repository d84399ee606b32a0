#pragma once
// The period dialog of either program (shared/TORokH: "qz::shared::TORokH" in
// the bookkeeping program, "qz::shared::TORokM" in the warehouse) as a road test
// takes a year in it.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "shared/TORokH.h"
#include "support/ScriptedUi.h"

namespace qz::test {

// Scripts the dialog `form` taking `year`: added to the year list first when
// `added` (its question answered Yes), else focused in the list.
inline void ExpectPeriodYear(ScriptedMessages& messages, ScriptedDialogs& dialogs, const char* form, int year,
                             bool added) {
    dialogs.ExpectForm(form, [year, added](QDialog& dlg) {
        auto& r = dynamic_cast<qz::shared::TORokH&>(dlg);
        if (added) {
            r.NowyBtn->click();
            r.cxRok1->setText(QString::number(year));
            r.cxRok1Exit();
        } else {
            r.FocusYear(year);
        }
        r.OKBtn->click();
        return r.result();
    });
    if (added)
        messages.ExpectContaining(qz::ui::MessageKind::InformationYesNo, "Czy chcesz dodać nowy rok ?", true);
}

}  // namespace qz::test
