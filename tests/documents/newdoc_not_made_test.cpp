// A new document that was never made leaves nothing for the next command. Under
// numbering per register and month the main window's "&20-  ZAKUPY VAT " is left
// in its number dialog (by Escape, by "&Zakończ", after a number the register
// holds was typed), its proposed number is refused (journal entries without a
// header carry it), or the new-month question is answered "Nie"; then "Edytuj"
// on a stored WNT sale or on an unposted purchase opens it in the document form
// as a stored document, and its save appends nothing to the register, adds no
// internal-document link, keeps every month counter and the document's journal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <algorithm>
#include <functional>

#include "DocumentYear.h"
#include "apps/qz100/QzLauncher.h"
#include "core/DocumentList.h"
#include "core/DocumentListPanel.h"
#include "core/MainWindow.h"
#include "core/Numbering.h"
#include "core/Tables.h"
#include "documents/TODowRR2H.h"
#include "documents/TODowRRH.h"
#include "platform/db/Table.h"
#include "platform/ui/Grid.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::db::Table;
using qz::db::Value;

namespace {

const std::string Sale = "14-05- 0001-TEU";       // WNT, stored with its internal purchase
const std::string SalePurchase = "20-05- 0001-WNT";
const std::string Purchase = "20-05- 0007-ZAV";   // an ordinary purchase, not posted

void SetStored(qz::test::DocumentYear& y, const std::string& dowod, const std::vector<std::pair<const char*, Value>>& fields) {
    Table t;
    t.Open(y.year, files::Register);
    ASSERT_TRUE(t.Locate("DOWOD", {Value(dowod)}));
    t.Edit();
    for (const auto& [name, value] : fields) t.SetField(name, value);
    t.Post();
}

// May 2019 under numbering per register and month; the last form closed was of
// journal 2, the stored documents are of journal 1.
void Prepare(qz::test::DocumentYear& y) {
    y.AddParameters();
    y.AddContractor("HURTEX");
    for (const char* a : {"402", "223", "201-HURTEX"}) y.AddAccount(a, 0, 0);
    y.AddDocument(1, Sale, "2019-05-10");
    y.AddDocument(2, SalePurchase, "2019-05-10");
    y.AddDocument(3, Purchase, "2019-05-12");
    const Value may10("2019-05-10");
    SetStored(y, Sale, {{"DSTRANSPOZ", Value("WNT")}, {"DFAKTZ", Value("WNT 1/2019")}, {"DSYMBOLKL", Value("HURTEX")},
                        {"DATAR", may10}, {"DATAZ", may10}, {"DSPOZOSN", Value(1000.0)}, {"DSPOZOSV", Value(230.0)},
                        {"TRANSR", Value(std::int64_t(1))}});
    SetStored(y, SalePurchase, {{"DZTYP", Value("2")}, {"DFAKTZ", Value("WNT 1/2019")}, {"DSYMBOLKL", Value("HURTEX")},
                                {"DATAR", may10}, {"DATAZ", may10}, {"D1NETTO22", Value(1000.0)},
                                {"D1VAT22", Value(230.0)}, {"TRANSR", Value(std::int64_t(1))}});
    SetStored(y, Purchase, {{"DZTYP", Value("2")}, {"DFAKTZ", Value("FV 7")}, {"DSYMBOLKL", Value("HURTEX")},
                            {"DATAR", Value("2019-05-12")}, {"DATAZ", Value("2019-05-26")},
                            {"D1NETTO22", Value(100.0)}, {"D1VAT22", Value(23.0)}, {"TRANSR", Value(std::int64_t(1))}});
    y.AddEntries({{1, Sale, "", "", 0.0}}, "2019-05-10");
    y.AddEntries({{2, Purchase, "402", "201-HURTEX", 100.0}, {3, Purchase, "223", "201-HURTEX", 23.0}}, "2019-05-12");
    {
        Table w;
        w.Open(y.year, files::InternalDocs);
        w.Append();
        for (const auto& [name, value] :
             std::vector<std::pair<const char*, Value>>{{"Dowod", Value(Sale)}, {"DowodWewn", Value(SalePurchase)},
                                                         {"DelWewn", Value("+")}, {"DataD", may10},
                                                         {"Symbolkl", Value("HURTEX")}, {"Faktura", Value("WNT 1/2019")},
                                                         {"Netto", Value(1000.0)}, {"Vat", Value(230.0)}})
            w.SetField(name, value);
        w.Post();
    }
    {
        Table j;
        j.Open(y.year, files::Journals);
        for (auto [n, name] : {std::pair{1, "Dziennik główny"}, std::pair{2, "Dziennik zakupów"}}) {
            j.Append();
            j.SetField("Numer", Value(std::int64_t(n)));
            j.SetField("Nazwadz", Value(std::string(name)));
            j.Post();
        }
    }
    ReadMonthCounter(y.year, 14, 5);
    StoreMonthCounter(y.year, 14, 5, 1);
    ReadMonthCounter(y.year, 20, 5);
    StoreMonthCounter(y.year, 20, 5, 7);
    auto& c = Ctx();
    c.MonthlyRegisterNumbering = "1";
    c.CurrentMonthText = "05";
    c.NextDocumentLp = 3;
    c.DocumentCount = 3;
    c.LastEntryId = 3;
    c.TodayIso = "2019-05-20";
    c.DocumentDate = "2019-05-12";
    c.VatDeductionRatio = 100;
    c.CostSettlementAccount = "000";
    c.PayablesAccount = "201";
    c.InputVatAccount = "223";
}

// Every stored row of a table, its fields joined.
std::vector<std::string> StoredRows(const std::string& folder, const char* file) {
    Table t;
    t.Open(folder, file);
    std::vector<std::string> rows;
    t.ForEachRow([&](const std::vector<Value>& row) {
        std::string line;
        for (const Value& v : row) line += (v.IsNull() ? std::string("~") : v.AsString()) + "|";
        rows.push_back(line);
    });
    return rows;
}

std::vector<std::string> StoredNumbers(const std::string& folder) {
    Table t;
    t.Open(folder, files::Register);
    std::vector<std::string> numbers;
    for (t.First(); !t.Eof(); t.Next()) numbers.push_back(t.FieldByName("DOWOD").AsString());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Every box said, as "caption / text"; a question is answered No when its text
// holds `no`, Yes otherwise.
class Boxes : public qz::ui::MessagePort {
public:
    Boxes() : scope_(*this) {}
    bool Show(qz::ui::MessageKind, const std::string& caption, const std::string& text) override {
        said.push_back(caption + " / " + text);
        return no.empty() || text.find(no) == std::string::npos;
    }
    std::vector<std::string> said;
    std::string no;

private:
    qz::ui::MessagePortScope scope_;
};

void Settle() { QCoreApplication::processEvents(); }

void Escape(QWidget& window) {
    QWidget* at = QApplication::focusWidget();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(at && window.isAncestorOf(at) ? at : &window, &esc);
    Settle();
}

// The number dialog as the operator meets it: shown, the counter field in hand.
qz::documents::TODowRR2H& Shown(QDialog& d) {
    auto& dialog = static_cast<qz::documents::TODowRR2H&>(d);
    dialog.show();
    dialog.activateWindow();
    dialog.Numer->setFocus();
    Settle();
    return dialog;
}

struct World {
    qz::test::DocumentYear y;
    TDM& dm;
    qz::apps::QzLauncher launcher;
    Boxes boxes;
    qz::test::ScriptedDialogs dialogs;
    TfrmMain frame{false};
    DocumentListPanel* list = nullptr;
    World() : dm((Prepare(y), y.Open())) {
        SetLauncher(&launcher);
        Ctx().SelectedJournalNumber = 2;
        list = InstallDocumentList(frame);
        list->FilterDocumentsToMonth();
    }
    ~World() { SetLauncher(nullptr); }
    void Mark(const std::string& dowod) {
        auto& r = dm.cdsNotyRejT;
        for (int row : list->GridMaster()->Model().VisibleSourceRows())
            if (r.ValueAt(row + 1, r.FieldByName("DOWOD").Index()).AsString() == dowod)
                list->GridMaster()->SetCurrentSourceRow(row);
    }
};

// How the new document ends before "Edytuj".
struct Road {
    const char* name;
    std::function<void(World&)> take;
    std::string made;  // the document made on the road ("" when none)
    std::string said;  // a box the road shows ("" when none is looked for)
};

// "&20-  ZAKUPY VAT " from the ribbon's menu, its number dialog played by `dialog`;
// when the number is `accepted` the new document's form opens, as new, and is saved.
std::function<void(World&)> NewPurchase(std::function<void(qz::documents::TODowRR2H&)> dialog, bool accepted = false) {
    return [dialog, accepted](World& w) {
        w.dialogs.ExpectForm("ODowRR2H", [dialog](QDialog& d) {
            auto& shown = Shown(d);
            dialog(shown);
            return shown.result();
        });
        if (accepted)
            w.dialogs.ExpectForm("qz::documents::TODowRRH", [](QDialog& d) {
                auto& form = static_cast<qz::documents::TODowRRH&>(d);
                form.show();
                EXPECT_TRUE(Ctx().NewDocument);
                form.ZapisDowClick();
                return form.result();
            });
        w.frame.Command("Nowy20")->trigger();
        Settle();
    };
}

void Accept(qz::documents::TODowRR2H& d) { qz::test::ClickAsTheMouseDoes(d.Dalej); }

std::vector<Road> Roads() {
    return {
        {"control: Edytuj alone", [](World&) {}, "", ""},
        {"control: a new document made and its form saved", NewPurchase(Accept, true), "20-05- 0008-ZAV", ""},
        {"the number dialog left by Escape", NewPurchase([](auto& d) { Escape(d); }), "", ""},
        {"the number dialog left by Zakończ", NewPurchase([](auto& d) { qz::test::ClickAsTheMouseDoes(d.Zakoncz); }),
         "", ""},
        {"a number the register holds typed, then Zakończ",
         NewPurchase([](auto& d) {
             d.Numer->setText("7");
             d.NumerExit();
             qz::test::ClickAsTheMouseDoes(d.Zakoncz);
         }),
         "", "Podany symbol dokumentu <20-05- 0007-ZAV> już istnieje."},
        {"the proposed number refused: entries without a header carry it",
         [](World& w) {
             auto& e = w.dm.cdsNotyT;
             e.SetMasterSource(nullptr, "");
             e.Append();
             e.FieldByName("IDNOTY").SetAsInteger(90);
             e.FieldByName("DOWOD").SetAsString("20-05- 0008-ZAV");
             e.FieldByName("LP").SetAsInteger(1);
             e.Post();
             e.SetMasterSource(&w.dm.cdsNotyRejT, "DOWOD", "DOWOD");
             NewPurchase(Accept)(w);
         },
         "", "Zapisy księgowe z symbolem dokumentu <20-05- 0008-ZAV> już istnieją"},
        // A control too: the question's "Nie" never marked a document new.
        {"the new-month question answered Nie",
         [](World& w) {
             auto& c = Ctx();
             c.CurrentMonth = 6;
             c.CurrentMonthText = "06";
             w.boxes.no = "Otworzyć nowy miesiąc";
             w.frame.Command("Nowy20")->trigger();
             Settle();
             DocumentListFilters::ControlsEntered(c);  // a click on the strip's May
             w.list->TabControl2()->setCurrentIndex(5);
             Settle();
         },
         "", "Otworzyć nowy miesiąc i dodać nowy dowód ?"},
    };
}

}  // namespace

TEST(NewDocumentNotMade, TheNextEdytujOpensAStoredDocumentAsStored) {
    qz::test::EnsureApplication();
    for (const std::string& edited : {Sale, Purchase}) {
        std::vector<std::string> saidByEdytujAlone;
        const std::vector<Road> roads = Roads();
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name + std::string(", then Edytuj on ") + edited);
            World w;
            const std::vector<std::string> links = StoredRows(w.y.year, files::InternalDocs);
            const std::vector<std::string> counters = StoredRows(w.y.year, files::MonthCounters);
            std::vector<std::string> numbers = StoredNumbers(w.y.year);
            road.take(w);
            if (!road.made.empty()) {
                numbers.push_back(road.made);
                std::sort(numbers.begin(), numbers.end());
            }
            const std::vector<std::string> countersBefore = StoredRows(w.y.year, files::MonthCounters);
            ASSERT_TRUE(w.dialogs.Verify());
            if (!road.said.empty()) {
                bool seen = false;
                for (const std::string& box : w.boxes.said) seen = seen || box.find(road.said) != std::string::npos;
                EXPECT_TRUE(seen) << road.said;
            }

            bool openedNew = true, typeOpen = true;
            std::int64_t journalShown = -1;
            w.dialogs.ExpectForm("qz::documents::TODowRRH", [&](QDialog& d) {
                auto& form = static_cast<qz::documents::TODowRRH&>(d);
                form.show();
                EXPECT_EQ(Ctx().CurrentDocumentNumber, edited);
                openedNew = Ctx().NewDocument;
                typeOpen = form.ScrollSprz->isEnabled();  // a stored linked sale keeps its type
                journalShown = w.dm.cdsNotyRejT.FieldByName("TRANSR").AsInteger();
                form.ZapisDowClick();
                return form.result();
            });
            w.Mark(edited);
            w.boxes.said.clear();
            w.frame.Command("RibBtnPopraw")->trigger();
            Settle();

            EXPECT_FALSE(openedNew);
            if (edited == Sale) {
                EXPECT_FALSE(typeOpen);
            }
            EXPECT_EQ(journalShown, 1) << "the document's own journal in its form";
            EXPECT_EQ(StoredNumbers(w.y.year), numbers) << "nothing appended to Rejestrqz.db";
            EXPECT_EQ(StoredRows(w.y.year, files::InternalDocs), links) << "Dok_wewn.db as it was";
            EXPECT_EQ(StoredRows(w.y.year, files::MonthCounters), countersBefore) << "NrRejMc.db as the road left it";
            if (road.made.empty()) {
                EXPECT_EQ(countersBefore, counters);
            } else {
                // A document made keeps what a new one takes: the journal chosen, its month's number.
                EXPECT_EQ(w.y.StoredHeaderField(road.made, "TRANSR").AsInt(), 2);
                EXPECT_EQ(ReadMonthCounter(w.y.year, 20, 5), 8);
            }
            EXPECT_EQ(w.y.StoredHeaderField(edited, "TRANSR").AsInt(), 1) << "the document's own journal";
            if (&road == &roads.front()) saidByEdytujAlone = w.boxes.said;
            else EXPECT_EQ(w.boxes.said, saidByEdytujAlone) << "the save says what it says for Edytuj alone";
        }
    }
}
