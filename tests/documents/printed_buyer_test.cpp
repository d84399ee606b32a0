// The buyer a sales note prints is the note's own: opened by the list's edit
// command and printed from the form's print button, a note names the buyer it
// holds, and a note without one (none entered, one no longer in the contractor
// list, or one taken out of the field with no other chosen) prints no buyer's
// name, address, bank account or NIP, whatever note was open before it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "DocumentYear.h"
#include "core/EditDocument.h"
#include "core/Launcher.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "platform/db/Table.h"
#include "platform/report/Report.h"
#include "platform/ui/UiTestSupport.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Table;
using qz::db::Value;
using qz::test::DocumentYear;
using qz::ui::MessageKind;

namespace {

const std::string WithBuyer = "70-05-00001";     // NAB01's note
const std::string WithoutBuyer = "70-05-00002";  // its buyer never entered
const std::string BuyerGone = "70-05-00003";     // its buyer no longer in the list

const char* const BuyerName = "NABYWCA PIERWSZY SPÓŁKA Z O.O.";
const char* const BuyerStreet = "Jaśminowa";
const char* const BuyerNip = "5260250274";
const char* const BuyerBank = "PL 10 1020 0000";

// The document form as the edit command opens it, and a contractor register in
// which no contractor is chosen; `act` runs on the shown form, which is then
// saved. It serves the program while it lives.
struct FormOpener : qz::core::Launcher {
    FormOpener() { qz::core::SetLauncher(this); }
    ~FormOpener() override { qz::core::SetLauncher(nullptr); }
    std::function<void(TODowRRH&)> act;
    bool OpenDocumentForm(bool) override {
        TODowRRH form(qz::core::AppDataModule());
        qz::test::ShowActive(form);
        if (act) act(form);
        form.ZapisDowClick();
        return true;
    }
    bool HasContractors() const override { return true; }
    bool OpenContractors() override { return true; }
};

void StoreNote(DocumentYear& y, int nrlp, const std::string& dowod, const std::string& buyer, double amount) {
    y.AddDocument(nrlp, dowod, "2019-05-15");
    Table r;
    r.Open(y.year, qz::core::files::Register);
    ASSERT_TRUE(r.Locate("DOWOD", {Value(dowod)}));
    r.Edit();
    r.SetField("DSYMBOLKL", Value(buyer));
    r.SetField("DFAKTZ", Value("NS/" + std::to_string(nrlp)));
    r.SetField("DSTRANSPOZ", Value("000"));
    r.SetField("D1NETTOZW", Value(amount));
    r.SetField("TEKST", Value(std::string("Nota obciążeniowa")));
    r.Post();
    y.AddEntries({{nrlp, dowod, "200-01", "760", amount}}, "2019-05-15");
}

// NAB01 with its name, address and NIP, and three notes of May.
void Prepare(DocumentYear& y) {
    y.AddAccount("200-01", 0, 0);
    y.AddAccount("760", 0, 0);
    y.AddParameters();
    {
        Table k;
        k.Open(y.year, qz::core::files::Contractors);
        k.Append();
        k.SetField("SYMBOLKL", Value("NAB01"));
        k.SetField("NAZWASKR", Value("NABYWCA 1"));
        k.SetField("NAZWA1", Value(BuyerName));
        k.SetField("NIP", Value(BuyerNip));
        k.SetField("KOD", Value("00-950"));
        k.SetField("MIASTO", Value("Warszawa"));
        k.SetField("ULICA", Value(BuyerStreet));
        k.SetField("NRDOM", Value("7"));
        k.SetField("PRZELRACH", Value(BuyerBank));
        k.Post();
    }
    StoreNote(y, 1, WithBuyer, "NAB01", 100);
    StoreNote(y, 2, WithoutBuyer, "", 50);
    StoreNote(y, 3, BuyerGone, "USUN01", 70);
    auto& c = qz::core::Ctx();
    c.CurrentMonthText = "05";
    c.LastEntryId = 3;
    c.CostSettlementAccount = "000";
    c.ReceivablesAccount = "200";
    c.PayablesAccount = "201";
    c.OutputVatAccount = "222";
    c.PrintDate = "2019-05-31";
}

// The list's edit command on `dowod`.
void Edit(qz::core::TDM& dm, const std::string& dowod) {
    ASSERT_TRUE(dm.cdsNotyRejT.Locate("DOWOD", {Value(dowod)}));
    qz::core::OpenDocumentCommand(dm, qz::core::Ctx(), qz::core::DocumentCommandHost{});
}

}  // namespace

TEST(PrintedBuyer, ANotePrintsOnlyItsOwnBuyer) {
    qz::test::EnsureApplication();
    struct Road {
        const char* name;
        std::vector<std::string> openedBefore;  // edited and left before the printed note
        std::string printed;
        bool buyerTakenOut;  // the contractor field emptied before printing
        bool printsBuyer;
    };
    const Road roads[] = {
        {"control: NAB01's note", {}, WithBuyer, false, true},
        {"control: the note without a buyer printed first", {}, WithoutBuyer, false, false},
        {"the note without a buyer after NAB01's", {WithBuyer}, WithoutBuyer, false, false},
        {"the note of a buyer gone from the list after NAB01's", {WithBuyer}, BuyerGone, false, false},
        {"NAB01's note with its buyer taken out and none chosen", {}, WithBuyer, true, false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        DocumentYear y;
        Prepare(y);
        auto& dm = y.Open(WithBuyer);
        FormOpener opener;
        qz::test::ScriptedMessages messages;
        for (const std::string& before : road.openedBefore) Edit(dm, before);

        std::string page;
        opener.act = [&](TODowRRH& form) {
            if (road.buyerTakenOut) qz::test::TypeOver(form.edtSymbKl, "");
            qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) {
                for (const auto& p : d.pages) page += p.Dump();
            });
            qz::test::ClickAsTheMouseDoes(form.DrukujBtn);
            qz::report::Report::SetPreviewHook(nullptr);
            // A note left without a buyer is saved unbooked, and the close says so.
            if (!road.printsBuyer && road.printed != BuyerGone) {
                messages.ExpectContaining(MessageKind::WarningOk, "Uzupełnij wymagane dane dla pola: \rKontrahent");
                messages.ExpectContaining(MessageKind::WarningOk, "-Brak wymaganych danych (np kontrahent/faktura)");
            }
        };
        Edit(dm, road.printed);

        ASSERT_NE(page.find("NOTA KSIĘGOWA"), std::string::npos) << page;
        for (const char* buyer : {BuyerName, BuyerStreet, BuyerNip, BuyerBank})
            EXPECT_EQ(page.find(buyer) != std::string::npos, road.printsBuyer) << buyer << "\n" << page;
        // The note is stored as it printed: a buyer taken out is gone from it too.
        if (road.buyerTakenOut) {
            EXPECT_EQ(y.StoredHeaderField(WithBuyer, "DSYMBOLKL").AsString(), "");
        }
    }
}
