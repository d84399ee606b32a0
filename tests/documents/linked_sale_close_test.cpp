// The close of a new sale of a type that makes an internal purchase document
// (WNT in group 14, IMP in group 10) hands on the document as the operator left
// it in the form: the purchase and its Dok_wewn.db link take the contractor of
// the contractor field, typed (and left by Enter or Tab) or chosen in the
// register alike, and the text typed; a close refused for the sale's entries
// leaves nothing behind, so a sale then stored with a type that links nothing
// makes no purchase. A new sale is stored and filed (JPK_VAT) by its type
// whether its group opened it with the type or the type was picked, and the
// type box's keys move on without changing the type. Driven through the main
// window's new-document commands and the real document form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <map>

#include "NewDocumentWindow.h"
#include "core/Tables.h"
#include "documents/TODowRRH.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "shared/ContractorRegister.h"
#include "platform/ui/UiTestSupport.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/Schemas.h"
#include "taxfiles/JpkVat.h"

using namespace qz::core;
using qz::db::Table;
using qz::db::Value;
using qz::documents::TODowRRH;

namespace {

const char* const Text = "Nabycie towarów od HURTEX";

void Settle() { QCoreApplication::processEvents(); }

void Key(QWidget* at, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(at, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : at, &release);
    Settle();
}

// Moves into `field`, types `text` over what it holds and leaves it by `leave`
// (Enter or Tab): the field's own exit judges it.
void TypeAndLeave(QLineEdit* field, const QString& text, int leave) {
    field->setFocus(Qt::TabFocusReason);
    Settle();
    field->selectAll();
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
    }
    Key(field, leave, leave == Qt::Key_Return ? "\r" : "\t");
}

// The sales type picked in its list, as the operator picks it.
void PickType(TODowRRH& form, const char* type) {
    const int index = form.cxTypSprz->findText(type);
    ASSERT_GE(index, 0) << type;
    form.cxDBLookupComboBox2PropertiesInitPopup();
    form.cxTypSprz->setCurrentIndex(index);
    emit form.cxTypSprz->activated(index);
    Settle();
}

// A new sale's contractor (HURTEX) and `invoice` typed, each left by Enter; then
// the type `pick` picked from its list, when it names one.
void TypeContractorAndInvoice(TODowRRH& form, const char* invoice, const char* pick) {
    TypeAndLeave(form.edtSymbKl, "HURTEX", Qt::Key_Return);
    TypeAndLeave(form.cxDBDFAKTZ, invoice, Qt::Key_Return);
    if (pick) qz::test::PickFromList(form.cxTypSprz, form.cxTypSprz->findText(pick));
}

// The main window over the year, with what the internal purchases left in the tables.
struct Year : qz::test::NewDocumentWindow {
    // The stored register rows of internal purchase documents, as "DOWOD|DSYMBOLKL|TEKST|DFAKTZ|net|VAT|DATAR".
    std::vector<std::string> Purchases() const {
        Table t;
        t.Open(y.year, files::Register);
        std::vector<std::string> out;
        for (t.First(); !t.Eof(); t.Next()) {
            const std::string dowod = t.FieldByName("DOWOD").AsString();
            if (dowod.size() < 15 || (dowod.substr(11) != "-WNT" && dowod.substr(11) != "-IMP")) continue;
            out.push_back(dowod + "|" + t.FieldByName("DSYMBOLKL").AsString() + "|" + t.FieldByName("TEKST").AsString() +
                          "|" + t.FieldByName("DFAKTZ").AsString() + "|" +
                          Value(t.FieldByName("D1NETTO22").AsDouble()).AsString() + "|" +
                          Value(t.FieldByName("D1VAT22").AsDouble()).AsString() + "|" +
                          t.FieldByName("DATAR").AsString());
        }
        return out;
    }
    // The stored rows of Dok_wewn.db as "Dowod>DowodWewn|Symbolkl|Faktura|Netto|Vat".
    std::vector<std::string> Links() const {
        Table t;
        t.Open(y.year, files::InternalDocs);
        std::vector<std::string> out;
        for (t.First(); !t.Eof(); t.Next())
            out.push_back(t.FieldByName("Dowod").AsString() + ">" + t.FieldByName("DowodWewn").AsString() + "|" +
                          t.FieldByName("Symbolkl").AsString() + "|" + t.FieldByName("Faktura").AsString() + "|" +
                          Value(t.FieldByName("Netto").AsDouble()).AsString() + "|" +
                          Value(t.FieldByName("Vat").AsDouble()).AsString());
        return out;
    }
};

enum class Contractor { TypedEnter, TypedTab, Chosen };

struct Typed {
    const char* name;
    int group;
    const char* type;  // picked in the form when the group's new document starts with another
    Contractor contractor;
    bool textTyped = true;
};

void PrintTo(const Typed& k, std::ostream* os) { *os << k.name; }

class LinkedSaleTakesTheFormsContractorAndText : public ::testing::TestWithParam<Typed> {};

}  // namespace

// The sale's header as typed: the purchase, its link and the purchase's form all
// carry the contractor of the field and the text typed, with the invoice, the
// net and VAT and the VAT date of the sale. The contractor chosen in the register
// (no text typed) is the control.
TEST_P(LinkedSaleTakesTheFormsContractorAndText, ThePurchaseAndItsLinkTakeThem) {
    const Typed& k = GetParam();
    qz::test::EnsureApplication();
    Year w;
    std::string purchaseField;
    w.NewDocument(
        k.group,
        [&k, &w](TODowRRH& form) {
            if (k.type) PickType(form, k.type);
            if (k.textTyped) TypeAndLeave(form.edtSlowka, QString::fromUtf8(Text), Qt::Key_Tab);
            if (k.contractor == Contractor::Chosen) {
                w.dialogs.ExpectForm("FirmyORAH", [](QDialog& d) {
                    auto& f = static_cast<qz::shared::TFirmyORAH&>(d);
                    f.show();
                    EXPECT_TRUE(f.FocusSymbol("HURTEX"));
                    f.WczytajClick();
                    return f.result();
                });
                form.KontrahentBtn->click();
            }
            else TypeAndLeave(form.edtSymbKl, "HURTEX", k.contractor == Contractor::TypedEnter ? Qt::Key_Return : Qt::Key_Tab);
            EXPECT_EQ(form.edtSymbKl->text().toStdString(), "HURTEX");
            TypeAndLeave(form.cxDBDFAKTZ, "WNT 2/2019", Qt::Key_Tab);
            TypeAndLeave(form.cxDBSpozosN, "1000,00", Qt::Key_Tab);
            TypeAndLeave(form.cxDBSpozosV, "230,00", Qt::Key_Tab);
            form.ZapisDowClick();
        },
        true, &purchaseField);

    const std::string sale = k.group == 14 ? "14-05-00002-TEU" : "10-05-00002-SPV";
    const std::string purchase = std::string("20-05-00003") + (k.group == 14 ? "-WNT" : "-IMP");
    EXPECT_EQ(purchaseField, "HURTEX") << "the purchase's form shows its supplier";
    EXPECT_EQ(w.Purchases(), std::vector<std::string>{purchase + "|HURTEX|" + (k.textTyped ? Text : "") +
                                                      "|WNT 2/2019|1000|230|2019-05-10"});
    EXPECT_EQ(w.Links(), std::vector<std::string>{sale + ">" + purchase + "|HURTEX|WNT 2/2019|1000|230"});
}

INSTANTIATE_TEST_SUITE_P(
    Roads, LinkedSaleTakesTheFormsContractorAndText,
    ::testing::Values(Typed{"WNT, the symbol typed, Enter", 14, nullptr, Contractor::TypedEnter},
                      Typed{"WNT, the symbol typed, Tab", 14, nullptr, Contractor::TypedTab},
                      Typed{"IMP, the symbol typed, Enter", 10, "IMP", Contractor::TypedEnter},
                      Typed{"IMP, the symbol typed, Tab", 10, "IMP", Contractor::TypedTab},
                      Typed{"control: WNT, chosen in the register, no text", 14, nullptr, Contractor::Chosen, false},
                      Typed{"control: IMP, chosen in the register, no text", 10, "IMP", Contractor::Chosen, false}),
    [](const ::testing::TestParamInfo<Typed>& i) { return "row" + std::to_string(i.index); });

namespace {

// One save of the sale: the type picked, then "&Zapisz". With `entryDeleted` the
// entry goes first, under WDT, where the sale's entries may be edited.
struct Save {
    const char* type;
    bool entryDeleted = false;
};

// A new sale with the contractor and invoice filled, written under the type
// `first` (with one entry 200-HURTEX / 730 1 000,00 when `entry`), then saved
// as `saves` says; every save but the last is refused for the sale's entries.
struct Refused {
    const char* name;
    int group;
    const char* first;
    bool entry;
    std::vector<Save> saves;
    const char* storedType;
    bool purchaseMade;
};

void PrintTo(const Refused& k, std::ostream* os) { *os << k.name; }

class RefusedCloseLeavesNothing : public ::testing::TestWithParam<Refused> {};

}  // namespace

TEST_P(RefusedCloseLeavesNothing, ThePurchaseFollowsTheTypeStored) {
    const Refused& k = GetParam();
    qz::test::EnsureApplication();
    Year w;
    int refusals = 0;
    bool closed = false;
    w.NewDocument(
        k.group,
        [&](TODowRRH& form) {
            PickType(form, k.first);
            TypeAndLeave(form.edtSymbKl, "HURTEX", Qt::Key_Return);
            TypeAndLeave(form.cxDBDFAKTZ, "WNT 3/2019", Qt::Key_Tab);
            if (k.entry) {
                auto& m = *form.EntriesModel();
                m.setData(m.index(0, 1), QString("200-HURTEX"));
                m.setData(m.index(0, 2), QString("730"));
                m.setData(m.index(0, 3), 1000.0);
            }
            for (const Save& save : k.saves) {
                if (save.entryDeleted) {
                    PickType(form, "WDT");
                    form.cxGridNoty->setFocus();
                    form.KasujBtnClick();  // Yes to its question
                }
                PickType(form, save.type);
                const std::size_t before = w.boxes.said.size();
                form.ZapisDowClick();
                for (std::size_t i = before; i < w.boxes.said.size(); ++i)
                    if (w.boxes.said[i].find("nie można wprowadzać żadnych zapisów księgowych") != std::string::npos)
                        ++refusals;
            }
            closed = !form.isVisible();
        },
        k.purchaseMade);

    const std::string sale = k.group == 14 ? "14-05-00002-TEU" : "10-05-00002-SPV";
    EXPECT_TRUE(closed);
    EXPECT_EQ(refusals, static_cast<int>(k.saves.size()) - 1) << "every save but the last refused";
    EXPECT_EQ(w.y.StoredHeaderField(sale, "DSTRANSPOZ").AsString(), k.storedType);
    EXPECT_EQ(w.Purchases().size(), k.purchaseMade ? 1u : 0u);
    EXPECT_EQ(w.Links().size(), k.purchaseMade ? 1u : 0u);
    if (k.purchaseMade && !w.Links().empty()) {
        EXPECT_EQ(w.Links().front().rfind(sale + ">20-05-00003-WNT|", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, RefusedCloseLeavesNothing,
    ::testing::Values(Refused{"WNT refused, then saved as WDT", 14, "WDT", true, {{"WNT"}, {"WDT"}}, "WDT", false},
                      Refused{"IMP refused, then saved as 000", 10, "000", true, {{"IMP"}, {"000"}}, "000", false},
                      Refused{"control: WNT saved at once", 14, "WNT", false, {{"WNT"}}, "WNT", true},
                      Refused{"control: WDT saved at once", 14, "WDT", true, {{"WDT"}}, "WDT", false},
                      Refused{"control: WNT refused, the entry deleted, saved as WNT", 14, "WDT", true,
                              {{"WNT"}, {"WNT", true}}, "WNT", true}),
    [](const ::testing::TestParamInfo<Refused>& i) { return "row" + std::to_string(i.index); });

namespace {

// A new sale walked by the form's own keys: the contractor and the invoice typed,
// each left by Enter; the type picked in its list when `pick` says so; Enter on
// while the keyboard stands in the type box; the amount typed where the keyboard
// then is (or over the other transactions' net clicked, with `netClicked`), left by
// Enter; an entry on the receivables account of `entry` when the type takes
// entries; Alt+Z.
struct Filed {
    const char* name;
    int group;
    const char* pick;
    bool netClicked;
    double entry;
    const char* typedInto;  // the field the amount was typed into
    double net22, vat22, outsideNet, outsideVat;
    bool purchase;                      // an internal purchase document carries the net and VAT
    std::map<int, double> jpk;          // K_nn of the sale's JPK_VAT row (others 0)
};

void PrintTo(const Filed& k, std::ostream* os) { *os << k.name; }

class SaleIsFiledByItsType : public ::testing::TestWithParam<Filed> {};

double Amount(const Value& v) { return v.IsNull() ? 0 : v.AsDouble(); }

}  // namespace

TEST_P(SaleIsFiledByItsType, StoredInItsColumnsAndFiledInItsFields) {
    const Filed& k = GetParam();
    qz::test::EnsureApplication();
    Year w;
    std::string typedInto;
    w.NewDocument(
        k.group,
        [&](TODowRRH& form) {
            TypeContractorAndInvoice(form, "FV 1/2019", k.pick);
            if (QApplication::focusWidget() == form.cxTypSprz) qz::test::Press(Qt::Key_Return, "\r");
            Settle();
            if (k.netClicked) {
                qz::test::ClickAsTheMouseDoes(form.cxDBSpozosN);
                qz::test::Press(Qt::Key_A, "", Qt::ControlModifier);  // what the field shows is typed over
            }
            typedInto = QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "";
            qz::test::Type("1 000,00");
            qz::test::Press(Qt::Key_Return, "\r");
            Settle();
            if (k.entry != 0) {
                auto& m = *form.EntriesModel();
                m.setData(m.index(0, 1), QString("200-HURTEX"));
                m.setData(m.index(0, 2), QString("730"));
                m.setData(m.index(0, 3), k.entry);
            }
            qz::test::PressButtonLetter(form.ZapisDow, Qt::Key_Z, "z");
        },
        k.purchase);

    const std::string sale = k.group == 14 ? "14-05-00002-TEU" : k.group == 13 ? "13-05-00002-SOO" : "10-05-00002-SPV";
    EXPECT_EQ(typedInto, k.typedInto);
    auto stored = [&](const char* field) { return Amount(w.y.StoredHeaderField(sale, field)); };
    EXPECT_EQ(stored("D1NETTO22"), k.net22);
    EXPECT_EQ(stored("D1VAT22"), k.vat22);
    EXPECT_EQ(stored("DSPOZOSN"), k.outsideNet);
    EXPECT_EQ(stored("DSPOZOSV"), k.outsideVat);
    EXPECT_EQ(w.y.StoredHeaderField(sale, "KSIEGN").AsInt(), 1) << "booked, and so filed";
    if (k.purchase) {
        const std::string purchase = std::string("20-05-00003-") + (k.group == 14 ? "WNT" : "IMP");
        const std::string text = w.y.StoredHeaderField(sale, "TEKST").AsString();
        EXPECT_EQ(w.Purchases(),
                  std::vector<std::string>{purchase + "|HURTEX|" + text + "|FV 1/2019|1000|230|2019-05-10"});
        EXPECT_EQ(w.Links(), std::vector<std::string>{sale + ">" + purchase + "|HURTEX|FV 1/2019|1000|230"});
    } else {
        EXPECT_TRUE(w.Purchases().empty());
    }

    // The month's JPK_VAT: the sale's row carries its amounts in its type's fields.
    qz::taxfiles::JpkVatInput in;
    in.companyDataPath = w.y.company;
    in.paramFolderPath = w.y.root.Str() + "/PARAM";
    in.companySymbol = "FIRMA";
    in.subject.nip = "5261040828";
    in.subject.fullName = "FIRMA";
    in.dateFrom = "2019-05-01";
    in.dateTo = "2019-05-31";
    in.currentYear = 2019;
    in.currentMonth = 5;
    in.timestamp = "2019-11-15T10:23:45";
    qz::data::ClientDataSet mem("MemRejVAT");
    const qz::taxfiles::JpkVatOutcome out = qz::taxfiles::WriteJpkVatFiles(in, &mem);
    ASSERT_TRUE(out.written);
    EXPECT_EQ(qz::test::ValidateAgainstXsd("jpk_vat3", "Schemat_JPK_VAT(3)_v1-1.xsd", out.xmlPath), "");
    ASSERT_TRUE(mem.Locate("RDOWOD", {Value(sale)}));
    for (int field : {19, 20, 21, 23, 24, 27, 28, 31}) {
        const auto expected = k.jpk.find(field);
        EXPECT_EQ(Amount(mem.FieldByName("K" + std::to_string(field)).Value()),
                  expected == k.jpk.end() ? 0.0 : expected->second)
            << "K_" << field;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SaleIsFiledByItsType,
    ::testing::Values(
        Filed{"WNT as group 14 opens, the amount where Enter leads", 14, nullptr, false, 0, "cxDBSpozosN", 0, 0, 1000,
              230, true, {{23, 1000}, {24, 230}}},
        Filed{"SOOT as group 13 opens, the amount where Enter leads", 13, nullptr, false, 1000, "cxDBSpozosN", 0, 0,
              1000, 0, false, {{31, 1000}}},
        Filed{"WDT picked in group 14, the amount where Enter leads", 14, "WDT", false, 1000, "cxDBSpozosN", 0, 0, 1000,
              0, false, {{21, 1000}}},
        Filed{"control: IMP picked in group 10, its net clicked", 10, "IMP", true, 0, "cxDBSpozosN", 0, 0, 1000, 230,
              true, {{27, 1000}, {28, 230}}},
        Filed{"control: a domestic sale of group 10", 10, nullptr, false, 1230, "cxDBNetto22", 1000, 230, 0, 0, false,
              {{19, 1000}, {20, 230}}}),
    [](const ::testing::TestParamInfo<Filed>& i) { return "row" + std::to_string(i.index); });

namespace {

// A key pressed in the closed sales-type box of a new sale (its type first picked
// from the list when `pick` says so): where the keyboard goes, the type the box
// holds then, and whether its list is open.
struct PickerKeyCase {
    const char* name;
    int group;
    const char* pick;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* text;
    std::function<QWidget*(TODowRRH&)> to;  // nullptr: the list opened
    const char* type;
};

void PrintTo(const PickerKeyCase& k, std::ostream* os) { *os << k.name; }

class TypeBoxKeys : public ::testing::TestWithParam<PickerKeyCase> {};

}  // namespace

TEST_P(TypeBoxKeys, MoveOnAndChangeNoTypeButATypedCode) {
    const PickerKeyCase& k = GetParam();
    qz::test::EnsureApplication();
    Year w;
    w.NewDocument(
        k.group,
        [&k](TODowRRH& form) {
            QComboBox* box = form.cxTypSprz;
            TypeContractorAndInvoice(form, "FV 2/2019", k.pick);
            box->setFocus(Qt::TabFocusReason);
            Settle();
            qz::test::Press(k.key, k.text, k.mods);
            Settle();
            if (k.to) {
                EXPECT_FALSE(box->view()->isVisible());
                EXPECT_EQ(QApplication::focusWidget(), k.to(form))
                    << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
            } else {
                EXPECT_TRUE(box->view()->isVisible()) << "the list opened";
                box->hidePopup();
                Settle();
            }
            EXPECT_EQ(box->currentText().toStdString(), k.type);
            // A type other than the domestic one collapses the domestic VAT group.
            const bool domestic = std::string(k.type) == "000";
            EXPECT_EQ(form.cxDBNetto22->isEnabled(), domestic);
            EXPECT_EQ(form.cxDBNetto22->isVisible(), domestic);
            EXPECT_EQ(form.cxDBNetto00Zw->isVisible(), domestic);
            form.ZapisDowClick();
        },
        k.group == 14);  // the WNT sale makes its purchase
}

INSTANTIATE_TEST_SUITE_P(
    Roads, TypeBoxKeys,
    ::testing::Values(
        PickerKeyCase{"WNT: Up to the invoice", 14, nullptr, Qt::Key_Up, Qt::NoModifier, "",
                      [](TODowRRH& f) -> QWidget* { return f.cxDBDFAKTZ; }, "WNT"},
        PickerKeyCase{"SPIN, a VAT alone: Enter to the other transactions' VAT", 10, "SPIN", Qt::Key_Return,
                      Qt::NoModifier, "\r", [](TODowRRH& f) -> QWidget* { return f.cxDBSpozosV; }, "SPIN"},
        PickerKeyCase{"000: Alt+Up opens the list", 10, nullptr, Qt::Key_Up, Qt::AltModifier, "", nullptr, "000"},
        PickerKeyCase{"control: 000: Up to the last VAT field", 10, nullptr, Qt::Key_Up, Qt::NoModifier, "",
                      [](TODowRRH& f) -> QWidget* { return f.VatEdits[3]; }, "000"},
        PickerKeyCase{"control: a code typed picks its type", 10, nullptr, Qt::Key_E, Qt::NoModifier, "E",
                      [](TODowRRH& f) -> QWidget* { return f.cxTypSprz; }, "EXP"}),
    [](const ::testing::TestParamInfo<PickerKeyCase>& i) { return "row" + std::to_string(i.index); });
