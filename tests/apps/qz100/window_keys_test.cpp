// Every window of the bookkeeping program leaves no Alt letter without its one
// command: no two holders shown together share a key, and every letter shown is
// answered. Each form is judged as it opens, on each page of its tabs, and in the
// states that show more commands (a record being edited, the second list).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <QTabWidget>
#include <QWidget>

#include "documents/TKontaHO.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"
#include "platform/ui/WindowAccelerators.h"
#include "shared/ContractorRegister.h"
#include "FormCatalogue.h"

namespace {

using Faults = std::map<std::string, std::vector<std::string>>;

// A page turned may speak (a note on the company's settings) or ask: what it
// says is not judged here, only the keys.
struct AnyMessage : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return false; }
};

// The faults of `form` as it stands and on each page of each of its tabs.
void Judge(QWidget& form, const std::string& state, Faults& faults) {
    auto note = [&](const std::string& where) {
        for (const std::string& f : qz::ui::AcceleratorFaults(form)) faults[where].push_back(f);
    };
    note(state);
    AnyMessage quiet;
    qz::ui::MessagePortScope messages(quiet);
    qz::ui::ScriptedDialogPort anyDialog;  // a dialog asked for is cancelled
    qz::ui::DialogPortScope dialogs(anyDialog);
    for (QTabWidget* tabs : form.findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(&form)) continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == was || !tabs->isTabVisible(i)) continue;
            tabs->setCurrentIndex(i);
            note(state + " / " + tabs->tabText(i).toStdString());
        }
        tabs->setCurrentIndex(was);
    }
}

TEST(WindowKeys, NoFormLeavesALetterWithoutItsOneCommand) {
    Faults faults;
    int forms = 0;
    qz::test::VisitEveryForm([&](QWidget& form, const char* name) {
        ++forms;
        Judge(form, name, faults);
        if (auto* chart = qobject_cast<qz::documents::TKontaHO*>(&form)) {
            // A name being edited shows the save beside the close command.
            chart->EdytujClick();
            ASSERT_TRUE(chart->Editing());
            Judge(form, std::string(name) + " editing", faults);
            chart->ZapiszClick();
            Judge(form, std::string(name) + " after saving", faults);
            chart->SyntetyczneClick();
            Judge(form, std::string(name) + " synthetic", faults);
            chart->EdytujClick();
            Judge(form, std::string(name) + " synthetic editing", faults);
            chart->ZamknijClick();
        } else if (auto* register_ = qobject_cast<qz::shared::TFirmyORAH*>(&form)) {
            if (!register_->FocusedSymbol().empty()) {
                register_->EdytujBtnClick();
                Judge(form, std::string(name) + " editing", faults);
            }
        }
    });
    EXPECT_GT(forms, 40);
    EXPECT_EQ(faults, Faults{});
}

}  // namespace
