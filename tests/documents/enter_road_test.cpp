// The document form's Enter road, by the form's own keys through the main window's
// new-document commands: from the contractor field Enter goes through the group's
// fields to the entry grid in every register group, for each sales type and
// purchase code that changes the fields shown, and never stops on a push button
// (whose next Enter would run its command) nor opens a window; after a sale's or a
// purchase's amounts the keyboard goes on to the type's description and the entry,
// the contractor stays, and Alt+Z stores what was typed. The car-cost choice of a
// car purchase moves on by its own keys and keeps its choice. The entry's
// description goes on to the entry grid (or takes the phrase shown under it),
// not onto its "Dodaj" button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <map>

#include "NewDocumentWindow.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "platform/db/Table.h"
#include "platform/ui/UiTestSupport.h"
#include "support/QtApp.h"
#include "support/Roads.h"

using namespace qz::core;
using qz::db::Value;
using qz::documents::TODowRRH;
using qz::test::Press;
using qz::test::Type;

namespace {

void Settle() { QCoreApplication::processEvents(); }

QWidget* Focused() { return QApplication::focusWidget(); }

// What the keyboard stands on, for the failure texts.
std::string Name(const QWidget* w) {
    if (!w) return "(nothing)";
    std::string n = w->objectName().toStdString();
    if (n.empty()) n = w->metaObject()->className();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) n += " \"" + b->text().toStdString() + "\"";
    return n;
}

void Enter() {
    Press(Qt::Key_Return, "\r");
    Settle();
}

// The push button the form shows as its default (the one an Enter no field takes
// would press), or nothing.
std::string DefaultButton(const TODowRRH& form) {
    for (const QPushButton* b : form.findChildren<QPushButton*>())
        if (b->isDefault()) return Name(b);
    return {};
}

using Year = qz::test::NewDocumentWindow;

double Stored(const Year& w, int group, const char* field) {
    const Value v = w.y.StoredHeaderField(Year::Number(group), field);
    return v.IsNull() ? 0 : v.AsDouble();
}

// The contractor HURTEX and an invoice typed into their fields, each left by Enter.
void ContractorAndInvoice(TODowRRH& form) {
    form.edtSymbKl->setFocus(Qt::TabFocusReason);
    Settle();
    Type("HURTEX");
    Enter();
    Type("FV 1/2019");
    Enter();
}

// The type (sales groups) or code (purchase groups) picked from its list.
void PickType(TODowRRH& form, int group, const char* pick) {
    if (!pick) return;
    QComboBox* box = group < 20 ? form.cxTypSprz : form.cxTypZak;
    qz::test::PickFromList(box, box->findText(pick));
}

// --- The Enter road of every group -------------------------------------------------------

struct Road {
    const char* name;
    int group;
    const char* pick;      // a type or code picked first
    const char* vatPayer;  // "0" deducts VAT, "1" a company outside VAT
    std::size_t boxes;     // the VAT computation's explanations on the road
};

void PrintTo(const Road& k, std::ostream* os) { *os << k.name; }

class EnterRoad : public ::testing::TestWithParam<Road> {};

}  // namespace

// Contractor and invoice, each left by Enter, then Enter after Enter with 1 000,00
// typed into the first amount the road meets: no stop is a button, no window
// opens, no box but the computation's, and the road ends in the entry grid.
TEST_P(EnterRoad, FromTheContractorToTheEntriesOverNoButton) {
    const Road& k = GetParam();
    qz::test::EnsureApplication();
    Year w(k.vatPayer);
    std::vector<std::string> road;
    bool reachedGrid = false;
    w.NewDocument(k.group, [&](TODowRRH& form) {
        PickType(form, k.group, k.pick);
        w.boxes.said.clear();
        ContractorAndInvoice(form);
        const std::vector<QLineEdit*> amounts = form.AmountFields();
        bool amountTyped = false;
        for (int step = 0; step < 30; ++step) {
            QWidget* at = Focused();
            road.push_back(Name(at));
            EXPECT_EQ(qobject_cast<QAbstractButton*>(at), nullptr) << "Enter stopped on a button";
            if (!at || qobject_cast<QAbstractButton*>(at)) break;
            reachedGrid = at == form.cxGridNoty;
            if (reachedGrid) break;
            if (!amountTyped && std::find(amounts.begin(), amounts.end(), at) != amounts.end()) {
                Type("1000,00");
                amountTyped = true;
            }
            Enter();
        }
        EXPECT_EQ(form.edtSymbKl->text().toStdString(), "HURTEX");
    });
    std::string walked;
    for (const std::string& s : road) walked += s + " > ";
    for (const std::string& said : w.boxes.said) walked += "\nbox: " + said;
    EXPECT_TRUE(reachedGrid) << walked;
    EXPECT_EQ(w.boxes.said.size(), k.boxes) << walked;
}

INSTANTIATE_TEST_SUITE_P(
    Groups, EnterRoad,
    ::testing::Values(
        Road{"control: 10 domestic (000)", 10, nullptr, "0", 0},
        Road{"10 EXP, a net alone", 10, "EXP", "0", 0},
        Road{"10 IMP, net and VAT, no entries here", 10, "IMP", "0", 0},
        Road{"10 IMT, net and VAT with entries", 10, "IMT", "0", 0},
        Road{"10 SPIN, a VAT alone", 10, "SPIN", "0", 0},
        Road{"control: 11 domestic (000)", 11, nullptr, "0", 0},
        Road{"13 SOOT as it opens", 13, nullptr, "0", 0},
        Road{"13 SOOU", 13, "SOOU", "0", 0},
        Road{"14 WNT as it opens", 14, nullptr, "0", 0},
        Road{"14 WDT", 14, "WDT", "0", 0},
        Road{"14 DPK", 14, "DPK", "0", 0},
        Road{"control: 15 domestic (000)", 15, nullptr, "0", 0},
        Road{"control: 20 code 2 as it opens", 20, nullptr, "0", 0},
        Road{"control: 20 code 3", 20, "3", "0", 0},
        Road{"20 code 5, no entries here", 20, "5", "0", 0},
        Road{"20 code 7, no entries here", 20, "7", "0", 0},
        Road{"control: 21 code 2", 21, nullptr, "0", 0},
        Road{"22 through the car-cost choice", 22, nullptr, "0", 2},
        Road{"control: 23 code 1", 23, nullptr, "0", 2},
        Road{"control: 25 code 2", 25, nullptr, "0", 0},
        Road{"control: 26 code 2", 26, nullptr, "0", 2},
        Road{"control: 27 code 1", 27, nullptr, "0", 2},
        Road{"control: 70 a sales note", 70, nullptr, "0", 0},
        Road{"10, a company outside VAT", 10, nullptr, "1", 0},
        Road{"control: 14, a company outside VAT", 14, nullptr, "1", 0},
        Road{"20, a company outside VAT", 20, nullptr, "1", 0},
        Road{"22, a company outside VAT", 22, nullptr, "1", 2}),
    [](const ::testing::TestParamInfo<Road>& i) { return "row" + std::to_string(i.index); });

namespace {

// --- After the amounts ----------------------------------------------------------------------

struct Amounts {
    const char* name;
    int group;
    const char* pick;
    bool purchase;  // the sale's close makes an internal purchase document
    std::function<QWidget*(TODowRRH&)> landing;  // where Enter goes once the amounts are typed
    std::map<std::string, double> stored;
    Qt::Key through = Qt::Key_Return;  // the key that goes on through the amounts
};

void PrintTo(const Amounts& k, std::ostream* os) { *os << k.name; }

class AfterTheAmounts : public ::testing::TestWithParam<Amounts> {};

}  // namespace

// Contractor and invoice typed and left by Enter, Enter on through the type box or
// the car-cost choice, 1 000,00 typed where the keyboard then is and Enter (or
// Down) until it leaves the amounts: it stands on no button, two more Enters open
// no window and keep the contractor, and Alt+Z stores the contractor and the amounts.
// Neither the form nor the internal purchase it makes shows a default button.
TEST_P(AfterTheAmounts, EnterGoesOnToTheEntriesAndAltZStoresTheSale) {
    const Amounts& k = GetParam();
    qz::test::EnsureApplication();
    Year w;
    bool purchaseSeen = false;
    w.onPurchase = [&](TODowRRH& made) {
        purchaseSeen = true;
        EXPECT_EQ(DefaultButton(made), "") << "the internal purchase";
    };
    w.NewDocument(
        k.group,
        [&](TODowRRH& form) {
            PickType(form, k.group, k.pick);
            ContractorAndInvoice(form);
            for (int i = 0; i < 2 && (Focused() == form.cxTypSprz || Focused() == form.cxComboBox1); ++i) Enter();
            const std::vector<QLineEdit*> amounts = form.AmountFields();
            auto inAmounts = [&] { return std::find(amounts.begin(), amounts.end(), Focused()) != amounts.end(); };
            ASSERT_TRUE(inAmounts()) << Name(Focused());
            Type("1000,00");
            for (int i = 0; i < 15 && inAmounts(); ++i) {
                Press(k.through, k.through == Qt::Key_Return ? "\r" : "");
                Settle();
            }
            EXPECT_EQ(Focused(), k.landing(form)) << Name(Focused());
            const std::size_t boxes = w.boxes.said.size();
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(qobject_cast<QAbstractButton*>(Focused()), nullptr) << Name(Focused());
                Enter();
            }
            EXPECT_EQ(qobject_cast<QAbstractButton*>(Focused()), nullptr) << Name(Focused());
            EXPECT_EQ(w.boxes.said.size(), boxes) << w.boxes.said.back();
            EXPECT_EQ(DefaultButton(form), "");
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.edtSymbKl->text().toStdString(), "HURTEX");
            qz::test::PressButtonLetter(form.ZapisDow, Qt::Key_Z, "z");
            EXPECT_FALSE(form.isVisible()) << "saved and closed";
        },
        k.purchase);
    EXPECT_EQ(purchaseSeen, k.purchase);
    EXPECT_EQ(w.y.StoredHeaderField(Year::Number(k.group), "DSYMBOLKL").AsString(), "HURTEX");
    for (const auto& [field, value] : k.stored) EXPECT_EQ(Stored(w, k.group, field.c_str()), value) << field;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, AfterTheAmounts,
    ::testing::Values(
        Amounts{"WNT as group 14 opens", 14, nullptr, true, [](TODowRRH& f) -> QWidget* { return f.cxMemo2; },
                {{"DSPOZOSN", 1000}, {"DSPOZOSV", 230}}},
        Amounts{"SOOT as group 13 opens", 13, nullptr, false, [](TODowRRH& f) -> QWidget* { return f.cxMemo2; },
                {{"DSPOZOSN", 1000}, {"DSPOZOSV", 0}}},
        Amounts{"IMP picked in group 10", 10, "IMP", true, [](TODowRRH& f) -> QWidget* { return f.cxMemo2; },
                {{"DSPOZOSN", 1000}, {"DSPOZOSV", 230}}},
        Amounts{"WDT picked in group 14", 14, "WDT", false, [](TODowRRH& f) -> QWidget* { return f.cxMemo2; },
                {{"DSPOZOSN", 1000}, {"DSPOZOSV", 0}}},
        Amounts{"WNT as group 14 opens, Down through the amounts", 14, nullptr, true,
                [](TODowRRH& f) -> QWidget* { return f.cxMemo2; },
                {{"DSPOZOSN", 1000}, {"DSPOZOSV", 230}},
                Qt::Key_Down},
        Amounts{"a car purchase (22) through its car-cost choice", 22, nullptr, false,
                [](TODowRRH& f) -> QWidget* { return f.cxTypZak; }, {{"D1NETTO22", 500}, {"D1VAT22", 115}}},
        Amounts{"control: a domestic sale (000) of group 10", 10, nullptr, false,
                [](TODowRRH& f) -> QWidget* { return f.cxTypSprz; }, {{"D1NETTO22", 1000}, {"D1VAT22", 230}}}),
    [](const ::testing::TestParamInfo<Amounts>& i) { return "row" + std::to_string(i.index); });

namespace {

// --- The car-cost choice's keys -----------------------------------------------------------

struct ChoiceKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* text;
    std::function<QWidget*(TODowRRH&)> to;  // nullptr: the list opened
};

void PrintTo(const ChoiceKey& k, std::ostream* os) { *os << k.name; }

class CarCostChoiceKeys : public ::testing::TestWithParam<ChoiceKey> {};

}  // namespace

// A car purchase reaches its car-cost choice from the invoice by Enter; the second
// item (75 %) is picked from the list; then a key in the closed choice: where the
// keyboard goes, and the choice and the share it gives stay.
TEST_P(CarCostChoiceKeys, MoveOnAndKeepTheChoice) {
    const ChoiceKey& k = GetParam();
    qz::test::EnsureApplication();
    Year w;
    w.NewDocument(22, [&](TODowRRH& form) {
        QComboBox* choice = form.cxComboBox1;
        ContractorAndInvoice(form);
        ASSERT_EQ(Focused(), choice) << Name(Focused());
        qz::test::PickFromList(choice, 1);
        ASSERT_EQ(Ctx().CarCostShare, 0.75);
        choice->setFocus(Qt::TabFocusReason);
        Settle();
        Press(k.key, k.text, k.mods);
        Settle();
        if (k.to) {
            EXPECT_FALSE(choice->view()->isVisible());
            EXPECT_EQ(Focused(), k.to(form)) << Name(Focused());
        } else {
            EXPECT_TRUE(choice->view()->isVisible()) << "the list opened";
            choice->hidePopup();
            Settle();
        }
        EXPECT_EQ(choice->currentIndex(), 1);
        EXPECT_EQ(Ctx().CarCostShare, 0.75);
        EXPECT_EQ(form.CarCostChoice, 1);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CarCostChoiceKeys,
    ::testing::Values(
        ChoiceKey{"Enter to the basic-rate net", Qt::Key_Return, Qt::NoModifier, "\r",
                  [](TODowRRH& f) -> QWidget* { return f.cxDBNetto22; }},
        ChoiceKey{"Down as Enter", Qt::Key_Down, Qt::NoModifier, "",
                  [](TODowRRH& f) -> QWidget* { return f.cxDBNetto22; }},
        ChoiceKey{"Up to the invoice", Qt::Key_Up, Qt::NoModifier, "",
                  [](TODowRRH& f) -> QWidget* { return f.cxDBDFAKTZ; }},
        ChoiceKey{"Alt+Up opens the list", Qt::Key_Up, Qt::AltModifier, "", nullptr},
        ChoiceKey{"control: Alt+Down opens the list", Qt::Key_Down, Qt::AltModifier, "", nullptr}),
    [](const ::testing::TestParamInfo<ChoiceKey>& i) { return "row" + std::to_string(i.index); });

namespace {

// --- The entry description's keys ---------------------------------------------------------

struct TextKey {
    const char* name;
    std::function<void()> keys;              // pressed in the entry description
    std::function<QWidget*(TODowRRH&)> to;   // where the keyboard is then
    const char* text;                        // the first entry's description, stored
    int entries;                             // the entries stored
};

void PrintTo(const TextKey& k, std::ostream* os) { *os << k.name; }

class EntryDescriptionKeys : public ::testing::TestWithParam<TextKey> {};

// The stored entries of `dowod` as "debit/credit:description".
std::vector<std::string> StoredEntries(const Year& w, const std::string& dowod) {
    qz::db::Table t;
    t.Open(w.y.year, qz::core::files::Entries);
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("DOWOD").AsString() == dowod)
            out.push_back(t.FieldByName("KONTO1").AsString() + "/" + t.FieldByName("KONTO2").AsString() + ":" +
                          t.FieldByName("OPIS").AsString());
    return out;
}

// A purchase's entry typed by keys (402 against 201-HURTEX for 1 230,00), Tab on
// into its description and "Toner" typed over it.
void TypeEntryAndItsText(TODowRRH& form) {
    ContractorAndInvoice(form);
    Type("1000,00");
    for (int i = 0; i < 15 && Focused() != form.CBWinien; ++i) Enter();
    ASSERT_EQ(Focused(), form.CBWinien) << Name(Focused());
    Type("402");
    Enter();
    Type("201-HURTEX");
    Enter();
    ASSERT_EQ(Focused(), form.cxEKWOTA) << Name(Focused());
    Type("1230,00");
    Press(Qt::Key_Tab, "\t");
    Settle();
    ASSERT_EQ(Focused(), form.edtSlowka2) << Name(Focused());
    form.edtSlowka2->selectAll();
    Type("Toner");
}

void AddPhrase(qz::test::DocumentYear& y) { y.AddRow(qz::core::files::Phrases, {{"DOPISZ", Value("PAPIER KSERO A4")}}); }

}  // namespace

// A purchase's entry typed by keys (402 against 201-HURTEX for 1 230,00), Tab on
// into its description, "Toner" typed over it, then a key: the keyboard goes on
// along the form and never onto "Dodaj" beside the editor, no window opens, the
// text stays with its entry, and Alt+Z stores it.
TEST_P(EntryDescriptionKeys, GoOnAlongTheFormAndKeepTheText) {
    const TextKey& k = GetParam();
    qz::test::EnsureApplication();
    Year w("0", AddPhrase);
    w.NewDocument(20, [&](TODowRRH& form) {
        TypeEntryAndItsText(form);
        if (::testing::Test::HasFatalFailure()) return;
        const std::size_t boxes = w.boxes.said.size();
        k.keys();
        EXPECT_EQ(Name(Focused()), Name(k.to(form)));
        EXPECT_EQ(qobject_cast<QAbstractButton*>(Focused()), nullptr) << Name(Focused());
        EXPECT_EQ(w.boxes.said.size(), boxes) << w.boxes.said.back();
        qz::test::PressButtonLetter(form.ZapisDow, Qt::Key_Z, "z");
        EXPECT_FALSE(form.isVisible()) << "saved and closed";
    });
    const std::vector<std::string> stored = StoredEntries(w, Year::Number(20));
    ASSERT_EQ(static_cast<int>(stored.size()), k.entries);
    EXPECT_EQ(stored.front(), std::string("402/201-HURTEX:") + k.text);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EntryDescriptionKeys,
    ::testing::Values(
        TextKey{"Enter to the entry grid", [] { Enter(); },
                [](TODowRRH& f) -> QWidget* { return f.cxGridNoty; }, "Toner", 1},
        TextKey{"Enter twice: the grid's Enter opens the entry again", [] { Enter(); Enter(); },
                [](TODowRRH& f) -> QWidget* { return f.CBWinien; }, "Toner", 1},
        TextKey{"Down to the entry grid", [] { Press(Qt::Key_Down, ""); Settle(); },
                [](TODowRRH& f) -> QWidget* { return f.cxGridNoty; }, "Toner", 1},
        TextKey{"control: Up to the amount", [] { Press(Qt::Key_Up, ""); Settle(); },
                [](TODowRRH& f) -> QWidget* { return f.cxEKWOTA; }, "Toner", 1},
        TextKey{"Insert: a new entry, its debit account", [] { Press(Qt::Key_Insert, ""); Settle(); },
                [](TODowRRH& f) -> QWidget* { return f.CBWinien; }, "Toner", 2},
        TextKey{"a phrase shown under the editor taken by Enter, the next Enter to the grid",
                [] {
                    Type(" pap");
                    Enter();
                    Enter();
                },
                [](TODowRRH& f) -> QWidget* { return f.cxGridNoty; }, "Toner PAPIER KSERO A4 ", 1}),
    [](const ::testing::TestParamInfo<TextKey>& i) { return "row" + std::to_string(i.index); });

// The phrase taken into the entry's description is one step of its undo, as a
// paste: Ctrl+Z brings back the word typed, Ctrl+Shift+Z the phrase, and what is
// typed after it is a step of its own; the text kept is stored with the entry.
TEST(EntryDescriptionPhrase, IsOneStepOfTheEditorsUndo) {
    qz::test::EnsureApplication();
    Year w("0", AddPhrase);
    w.NewDocument(20, [&](TODowRRH& form) {
        TypeEntryAndItsText(form);
        if (::testing::Test::HasFatalFailure()) return;
        QLineEdit* text = form.edtSlowka2;
        Type(" pap");
        Enter();
        ASSERT_EQ(text->text().toStdString(), "Toner PAPIER KSERO A4 ");
        qz::test::PressCtrl(Qt::Key_Z);
        EXPECT_EQ(text->text().toStdString(), "Toner pap");
        qz::test::PressCtrl(Qt::Key_Z, Qt::ShiftModifier);
        EXPECT_EQ(text->text().toStdString(), "Toner PAPIER KSERO A4 ");
        Type("X");
        qz::test::PressCtrl(Qt::Key_Z);
        EXPECT_EQ(text->text().toStdString(), "Toner PAPIER KSERO A4 ");
        qz::test::PressButtonLetter(form.ZapisDow, Qt::Key_Z, "z");
    });
    EXPECT_EQ(StoredEntries(w, Year::Number(20)).front(), "402/201-HURTEX:Toner PAPIER KSERO A4 ");
}
