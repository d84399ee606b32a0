// Every window of the bookkeeping program leaves no Alt letter without its one
// command: no two holders shown together share a key, and every letter shown is
// answered. Each form is judged as it opens, on each page of its tabs, and in the
// states that show more commands (a record being edited, the second list).
#include <gtest/gtest.h>

#include <string>

#include <QWidget>

#include "documents/TKontaHO.h"
#include "imports/CsvConverterWindow.h"
#include "imports/ImportListWindow.h"
#include "shared/ContractorRegister.h"
#include "support/AltLetters.h"
#include "FormCatalogue.h"

namespace {

using qz::test::KeyFaults;
using qz::test::NoteKeyFaults;

// Every part of `form` shown and every command offered, as in a list with rows
// or a converter with a file read in and rows converted.
void OfferEverything(QWidget& form) {
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (w->isWindow()) continue;
        w->setVisible(true);
        w->setEnabled(true);
    }
}

TEST(WindowKeys, NoFormLeavesALetterWithoutItsOneCommand) {
    KeyFaults faults;
    int forms = 0;
    qz::test::VisitEveryForm([&](QWidget& form, const char* name) {
        ++forms;
        NoteKeyFaults(form, name, faults);
        if (auto* chart = qobject_cast<qz::documents::TKontaHO*>(&form)) {
            // A name being edited shows the save beside the close command.
            chart->EdytujClick();
            ASSERT_TRUE(chart->Editing());
            NoteKeyFaults(form, std::string(name) + " editing", faults);
            chart->ZapiszClick();
            NoteKeyFaults(form, std::string(name) + " after saving", faults);
            chart->SyntetyczneClick();
            NoteKeyFaults(form, std::string(name) + " synthetic", faults);
            chart->EdytujClick();
            NoteKeyFaults(form, std::string(name) + " synthetic editing", faults);
            chart->ZamknijClick();
        } else if (qobject_cast<qz::imports::ImportListWindow*>(&form) ||
                   qobject_cast<qz::imports::CsvConverterWindow*>(&form)) {
            OfferEverything(form);
            NoteKeyFaults(form, std::string(name) + " with rows", faults);
        } else if (auto* register_ = qobject_cast<qz::shared::TFirmyORAH*>(&form)) {
            if (!register_->FocusedSymbol().empty()) {
                register_->EdytujBtnClick();
                NoteKeyFaults(form, std::string(name) + " editing", faults);
            }
        }
    });
    EXPECT_GT(forms, 40);
    EXPECT_EQ(faults, KeyFaults{});
}

}  // namespace
