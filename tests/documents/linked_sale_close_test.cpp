// The close of a new sale of a type that makes an internal purchase document
// (WNT in group 14, IMP in group 10) hands on the document as the operator left
// it in the form: the purchase and its Dok_wewn.db link take the contractor of
// the contractor field, typed (and left by Enter or Tab) or chosen in the
// register alike, and the text typed; a close refused for the sale's entries
// leaves nothing behind, so a sale then stored with a type that links nothing
// makes no purchase. A new sale is stored and filed (JPK_VAT) by its type
// whether its group opened it with the type or the type was picked, and the
// type box's keys move on without changing the type. A type (or a purchase code)
// typed into its closed box is chosen once, for the one the box is left on, and
// the paging keys and the wheel choose none. Driven through the main window's
// new-document and "Edytuj" commands and the real document form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>

#include "NewDocumentWindow.h"
#include "core/Tables.h"
#include "documents/TODowRRH.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/ui/Grid.h"
#include "shared/ContractorRegister.h"
#include "platform/ui/UiTestSupport.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/Schemas.h"
#include "support/ScriptedUi.h"
#include "support/WheelTurn.h"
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
    // `stored` adds documents to the tables before the year opens.
    explicit Year(const std::function<void(qz::test::DocumentYear&)>& stored = {})
        : qz::test::NewDocumentWindow("0", stored) {}
    // The stored register rows of internal purchase documents, as "DOWOD|DSYMBOLKL|TEKST|DFAKTZ|net|VAT|DATAR".
    std::vector<std::string> Purchases() const {
        Table t;
        t.Open(y.year, files::Register);
        std::vector<std::string> out;
        for (t.First(); !t.Eof(); t.Next()) {
            const std::string dowod = t.FieldByName("DOWOD").AsString();
            if (dowod.size() < 15 || (dowod.substr(11) != "-WNT" && dowod.substr(11) != "-IMP" && dowod.substr(11) != "-WTT"))
                continue;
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
                // The operator types on once the form has the keyboard back.
                qz::test::WaitUntilActive(form);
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

// The sale `sale` as stored: its amounts at 23 % and of the other transactions,
// booked, and the internal purchase of `purchaseType` (1 000,00 / 230,00 and its
// link) it made, or none when that is empty.
void ExpectStoredSale(const Year& w, const std::string& sale, double net22, double vat22, double outsideNet,
                      double outsideVat, const std::string& purchaseType) {
    auto stored = [&](const char* field) { return Amount(w.y.StoredHeaderField(sale, field)); };
    EXPECT_EQ(stored("D1NETTO22"), net22);
    EXPECT_EQ(stored("D1VAT22"), vat22);
    EXPECT_EQ(stored("DSPOZOSN"), outsideNet);
    EXPECT_EQ(stored("DSPOZOSV"), outsideVat);
    EXPECT_EQ(w.y.StoredHeaderField(sale, "KSIEGN").AsInt(), 1) << "booked, and so filed";
    if (purchaseType.empty()) {
        EXPECT_TRUE(w.Purchases().empty());
        EXPECT_TRUE(w.Links().empty());
        return;
    }
    const std::string purchase = "20-05-00003-" + purchaseType;
    const std::string text = w.y.StoredHeaderField(sale, "TEKST").AsString();
    EXPECT_EQ(w.Purchases(), std::vector<std::string>{purchase + "|HURTEX|" + text + "|FV 1/2019|1000|230|2019-05-10"});
    EXPECT_EQ(w.Links(), std::vector<std::string>{sale + ">" + purchase + "|HURTEX|FV 1/2019|1000|230"});
}

// The month's JPK_VAT written (and checked against its schema): the K_10 to K_39
// fields of the row of `sale` that are not 0.
std::map<int, double> JpkFieldsOf(Year& w, const std::string& sale) {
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
    std::map<int, double> fields;
    EXPECT_TRUE(out.written);
    if (!out.written) return fields;
    EXPECT_EQ(qz::test::ValidateAgainstXsd("jpk_vat3", "Schemat_JPK_VAT(3)_v1-1.xsd", out.xmlPath), "");
    EXPECT_TRUE(mem.Locate("RDOWOD", {Value(sale)})) << sale << " is filed";
    if (!mem.Locate("RDOWOD", {Value(sale)})) return fields;
    for (int field = 10; field <= 39; ++field)
        if (const double v = Amount(mem.FieldByName("K" + std::to_string(field)).Value()); v != 0) fields[field] = v;
    return fields;
}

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
    ExpectStoredSale(w, sale, k.net22, k.vat22, k.outsideNet, k.outsideVat,
                     k.purchase ? (k.group == 14 ? "WNT" : "IMP") : "");

    // The month's JPK_VAT: the sale's row carries its amounts in its type's fields.
    const std::map<int, double> filed = JpkFieldsOf(w, sale);
    for (int field : {19, 20, 21, 23, 24, 27, 28, 31}) {
        const auto expected = k.jpk.find(field), got = filed.find(field);
        EXPECT_EQ(got == filed.end() ? 0.0 : got->second, expected == k.jpk.end() ? 0.0 : expected->second)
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
// holds then, the type the form is laid out for, and whether its list is open.
struct PickerKeyCase {
    const char* name;
    int group;
    const char* pick;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* text;
    std::function<QWidget*(TODowRRH&)> to;  // nullptr: the list opened
    const char* type;
    const char* laidOutFor = nullptr;  // nullptr: the type the box holds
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
            const bool domestic = std::string(k.laidOutFor ? k.laidOutFor : k.type) == "000";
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
        PickerKeyCase{"control: a code typed shows its type, chosen once the box is left", 10, nullptr, Qt::Key_E,
                      Qt::NoModifier, "E", [](TODowRRH& f) -> QWidget* { return f.cxTypSprz; }, "EXP", "000"}),
    [](const ::testing::TestParamInfo<PickerKeyCase>& i) { return "row" + std::to_string(i.index); });

namespace {

// What the operator does in a closed type box that has the keyboard.
using BoxRoad = std::function<void(QComboBox*)>;

// `text` typed with every key at once: each reaches the box before anything else runs.
BoxRoad TypedAtOnce(const char* text) {
    return [text](QComboBox*) { qz::test::Type(QString::fromUtf8(text)); };
}

// `text` typed at a person's pace: each key handled, and a moment (well within
// the interval in which typed keys look an item up together) before the next.
BoxRoad TypedAtAPersonsPace(const char* text) {
    return [text](QComboBox*) {
        for (QChar ch : QString::fromUtf8(text)) {
            qz::test::Press(Qt::Key(ch.toUpper().unicode()), QString(ch));
            QEventLoop moment;
            QTimer::singleShot(QApplication::keyboardInputInterval() / 4, &moment, &QEventLoop::quit);
            moment.exec();
        }
    };
}

// `first` typed, then `second` after a pause longer than that interval: a new look-up.
BoxRoad TypedAfterAPause(const char* first, const char* second) {
    return [=](QComboBox*) {
        qz::test::Type(QString::fromUtf8(first));
        QEventLoop pause;
        QTimer::singleShot(QApplication::keyboardInputInterval() + 100, &pause, &QEventLoop::quit);
        pause.exec();
        qz::test::Type(QString::fromUtf8(second));
    };
}

BoxRoad Pressed(Qt::Key key, const char* text = "") {
    return [=](QComboBox*) { qz::test::Press(key, QString::fromUtf8(text)); };
}

// The wheel turned `notches` toward the operator over the box.
BoxRoad Wheeled(int notches) {
    return [notches](QComboBox* box) {
        for (int i = 0; i < notches; ++i) qz::test::TurnWheel(box, -1);
    };
}

BoxRoad Picked(const char* item) {
    return [item](QComboBox* box) { qz::test::PickFromList(box, box->findText(QString::fromUtf8(item))); };
}

// Enter pressed until the keyboard is in `to` (a few fields at the most).
void EnterUntil(QWidget* to) {
    for (int i = 0; i < 14 && QApplication::focusWidget() != to; ++i) {
        qz::test::Press(Qt::Key_Return, "\r");
        Settle();
    }
    ASSERT_EQ(QApplication::focusWidget(), to) << (QApplication::focusWidget()
                                                       ? QApplication::focusWidget()->objectName().toStdString()
                                                       : std::string("nothing"));
}

// How a sale stands when the keyboard comes to its type box.
enum class Before {
    NewDomestic,     // a new sale of group 10: 1 000,00 typed at 23 %, its VAT 230,00 computed
    NewWnt,          // a new sale of group 14 as it opens (WNT): 1 000,00 and its VAT in the other transactions
    StoredDomestic,  // a stored sale of group 10, 1 000,00 / 230,00 at 23 %, opened by "Edytuj"
    StoredExp,       // a stored EXP sale of group 10, its net 1 000,00, opened by "Edytuj"
};

// The sale after `road` in its type box and Alt+Z: its stored type and amounts,
// the internal purchase it makes, its JPK_VAT fields, and the refusal said.
struct Settled {
    const char* name;
    Before before;
    BoxRoad road;
    const char* type;
    double net22, vat22, outsideNet, outsideVat;
    double entry;                // 200-HURTEX / 730, so that the sale is booked (0: none, the type takes none)
    bool purchase;               // an internal purchase of 1 000,00 / 230,00
    std::map<int, double> jpk;   // the sale's K_nn not 0
    const char* putBack = nullptr;  // the type a refusal names as the one the sale keeps
};

void PrintTo(const Settled& k, std::ostream* os) { *os << k.name; }

class SalesTypeSettledInTheBox : public ::testing::TestWithParam<Settled> {};

// The sale `dowod` of group 10 stored unposted with its entry, domestic at 23 %
// or an export.
void StoreSale(qz::test::DocumentYear& y, const std::string& dowod, bool exported, double entry) {
    y.AddDocument(2, dowod, "2019-05-10");
    Table t;
    t.Open(y.year, files::Register);
    ASSERT_TRUE(t.Locate("DOWOD", {Value(dowod)}));
    t.Edit();
    const Value may10("2019-05-10");
    for (const auto& [name, value] : std::vector<std::pair<const char*, Value>>{
             {"DSTRANSPOZ", Value(exported ? "EXP" : "000")}, {"DFAKTZ", Value("FV 1/2019")},
             {"DSYMBOLKL", Value("HURTEX")}, {"DATAR", may10}, {"DATAZ", may10}, {"TEKST", Value("Sprzedaż")},
             {"D1NETTO22", Value(exported ? 0.0 : 1000.0)}, {"D1VAT22", Value(exported ? 0.0 : 230.0)},
             {"DSPOZOSN", Value(exported ? 1000.0 : 0.0)}, {"DSPOZOSV", Value(0.0)}})
        t.SetField(name, value);
    t.Post();
    y.AddEntries({{1, dowod, "200-HURTEX", "730", entry}}, "2019-05-10");
    auto& c = Ctx();
    c.NextDocumentLp = c.DocumentCount = 2;
    c.LastEntryId = 1;
}

}  // namespace

// Letters typed into the closed type box, as in any drop-down, only show a type:
// the type the box is left on (or Enter pressed on) is chosen once, from the
// sale's amounts and type as they stood before the typing, as a pick from the
// list chooses it; the types the letters pass move nothing and say nothing. The
// paging keys and the wheel over the box change no type.
TEST_P(SalesTypeSettledInTheBox, AmountsMoveOnceByTheTypeSettledOn) {
    const Settled& k = GetParam();
    qz::test::EnsureApplication();
    const bool stored = k.before == Before::StoredDomestic || k.before == Before::StoredExp;
    const std::string sale = k.before == Before::NewWnt ? "14-05-00002-TEU" : "10-05-00002-SPV";
    std::function<void(qz::test::DocumentYear&)> storedSale;
    if (stored)
        storedSale = [&](qz::test::DocumentYear& y) { StoreSale(y, sale, k.before == Before::StoredExp, k.entry); };
    Year w(storedSale);
    auto fill = [&](TODowRRH& form) {
        QComboBox* box = form.cxTypSprz;
        if (stored) {
            qz::test::ClickAsTheMouseDoes(form.cxDBDFAKTZ);
            EnterUntil(box);
        } else if (k.before == Before::NewWnt) {
            TypeContractorAndInvoice(form, "FV 1/2019", nullptr);
            EnterUntil(form.cxDBSpozosN);
            qz::test::Type("1 000,00");
            qz::test::Press(Qt::Key_Return, "\r");
            Settle();
            for (int i = 0; i < 3 && QApplication::focusWidget() != box; ++i) qz::test::Press(Qt::Key_Up);
        } else {
            TypeContractorAndInvoice(form, "FV 1/2019", nullptr);
            ASSERT_EQ(QApplication::focusWidget(), form.cxDBNetto22);
            qz::test::Type("1000,00");
            EnterUntil(box);
        }
        ASSERT_EQ(QApplication::focusWidget(), box);
        w.boxes.said.clear();
        k.road(box);
        Settle();
        if (!stored && k.entry != 0) {
            auto& m = *form.EntriesModel();
            m.setData(m.index(0, 1), QString("200-HURTEX"));
            m.setData(m.index(0, 2), QString("730"));
            m.setData(m.index(0, 3), k.entry);
        }
        qz::test::PressButtonLetter(form.ZapisDow, Qt::Key_Z, "z");
    };
    if (stored) w.Edit(sale, fill);
    else w.NewDocument(k.before == Before::NewWnt ? 14 : 10, fill, k.purchase);

    EXPECT_EQ(w.y.StoredHeaderField(sale, "DSTRANSPOZ").AsString(), k.type);
    ExpectStoredSale(w, sale, k.net22, k.vat22, k.outsideNet, k.outsideVat, k.purchase ? k.type : "");
    EXPECT_EQ(JpkFieldsOf(w, sale), k.jpk);
    // Only a refused type is said, naming the type the sale had and keeps.
    std::vector<std::string> typeBoxes;
    for (const std::string& said : w.boxes.said)
        if (said.find("Wybrano typ sprzedaży") != std::string::npos) typeBoxes.push_back(said);
    ASSERT_EQ(typeBoxes.size(), k.putBack ? 1u : 0u);
    if (k.putBack) {
        EXPECT_NE(typeBoxes[0].find(std::string("Wybrano typ sprzedaży = ") + "WTT"), std::string::npos);
        EXPECT_NE(typeBoxes[0].find(std::string("dokumencie o typie sprzedaży : ") + k.putBack), std::string::npos)
            << typeBoxes[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SalesTypeSettledInTheBox,
    ::testing::Values(
        Settled{"WTT typed at once after a 23 % amount", Before::NewDomestic, TypedAtOnce("WTT"), "WTT", 0, 0, 1000,
                230, 0, true, {{32, 1000}, {33, 230}}},
        Settled{"WTT typed at a person's pace after a 23 % amount", Before::NewDomestic, TypedAtAPersonsPace("WTT"),
                "WTT", 0, 0, 1000, 230, 0, true, {{32, 1000}, {33, 230}}},
        Settled{"ZWRK typed at once after a 23 % amount", Before::NewDomestic, TypedAtOnce("ZWRK"), "ZWRK", 0, 0, 0,
                230, 230, false, {{37, 230}}},
        Settled{"ZWRK typed at a person's pace after a 23 % amount", Before::NewDomestic,
                TypedAtAPersonsPace("ZWRK"), "ZWRK", 0, 0, 0, 230, 230, false, {{37, 230}}},
        Settled{"ZW typed into a stored domestic sale", Before::StoredDomestic, TypedAtOnce("ZW"), "ZWRK", 0, 0, 0, 230,
                230, false, {{37, 230}}},
        Settled{"WTT typed into a stored EXP sale: refused, the export kept", Before::StoredExp, TypedAtOnce("WTT"),
                "EXP", 0, 0, 1000, 0, 1000, false, {{22, 1000}}, "EXP"},
        Settled{"WNT typed again in a new sale of group 14", Before::NewWnt, TypedAtOnce("WNT"), "WNT", 0, 0, 1000,
                230, 0, true, {{23, 1000}, {24, 230}}},
        Settled{"the wheel turned from 000 down to WTT", Before::NewDomestic, Wheeled(9), "000", 1000, 230, 0, 0, 1230,
                false, {{19, 1000}, {20, 230}}},
        Settled{"PageDown", Before::NewDomestic, Pressed(Qt::Key_PageDown), "000", 1000, 230, 0, 0, 1230, false,
                {{19, 1000}, {20, 230}}},
        Settled{"End", Before::NewDomestic, Pressed(Qt::Key_End), "000", 1000, 230, 0, 0, 1230, false,
                {{19, 1000}, {20, 230}}},
        Settled{"control: WTT picked from the list", Before::NewDomestic, Picked("WTT"), "WTT", 0, 0, 1000, 230, 0,
                true, {{32, 1000}, {33, 230}}},
        Settled{"control: ZWRK picked from the list", Before::NewDomestic, Picked("ZWRK"), "ZWRK", 0, 0, 0, 230, 230,
                false, {{37, 230}}},
        Settled{"control: EXP typed by its first letter", Before::NewDomestic, TypedAtOnce("E"), "EXP", 0, 0, 1000, 0,
                1000, false, {{22, 1000}}},
        Settled{"control: WTT picked from the list in a stored EXP sale: refused", Before::StoredExp, Picked("WTT"),
                "EXP", 0, 0, 1000, 0, 1000, false, {{22, 1000}}, "EXP"},
        Settled{"control: Down in the closed box", Before::NewDomestic, Pressed(Qt::Key_Down), "000", 1000, 230, 0, 0,
                1230, false, {{19, 1000}, {20, 230}}}),
    [](const ::testing::TestParamInfo<Settled>& i) { return "row" + std::to_string(i.index); });

namespace {

// The purchase code after `road` in its box of a new purchase (1 000,00 typed at
// 23 %, code 2 as the group opens) and Alt+Z.
struct CodeSettled {
    const char* name;
    int group;
    BoxRoad road;
    const char* code;  // DZTYP stored
    enum { Kept, NetsEmptied, AllEmptied } amounts;
    int questions;     // "Czy chcesz zmienić Kod zakupu ?" asked
    int notices;       // "Zapisy z tym kodem nie wchodzą do rejestru zakupów VAT." said
};

void PrintTo(const CodeSettled& k, std::ostream* os) { *os << k.name; }

class PurchaseCodeSettledInTheBox : public ::testing::TestWithParam<CodeSettled> {};

double Num(qz::data::ClientDataSet& ds, const char* field) {
    const auto& f = ds.FieldByName(field);
    return f.IsNull() ? 0 : f.AsFloat();
}

// The stored document whose number begins with `prefix` ("" when none).
std::string StoredNumberStarting(const qz::test::DocumentYear& y, const std::string& prefix) {
    Table t;
    t.Open(y.year, files::Register);
    for (t.First(); !t.Eof(); t.Next())
        if (const std::string dowod = t.FieldByName("DOWOD").AsString(); dowod.rfind(prefix, 0) == 0) return dowod;
    return {};
}

int Said(const std::vector<std::string>& said, const char* text) {
    return static_cast<int>(std::count_if(said.begin(), said.end(),
                                          [&](const std::string& s) { return s.find(text) != std::string::npos; }));
}

}  // namespace

// The purchase code is the same kind of box: letters and digits typed only show a
// code, chosen (its question asked, its amounts emptied) once, for the code the
// box is left on; the paging keys and the wheel change nothing.
TEST_P(PurchaseCodeSettledInTheBox, AmountsAndQuestionsOnceForTheCodeSettledOn) {
    const CodeSettled& k = GetParam();
    qz::test::EnsureApplication();
    Year w;
    const char* amountFields[] = {"D1NETTO22", "D1VAT22", "D1NETTO00", "D1NETTOZW"};
    std::map<std::string, double> before;
    w.NewDocument(
        k.group,
        [&](TODowRRH& form) {
            TypeContractorAndInvoice(form, "FV 3/2019", nullptr);
            // Group 22 asks the car's cost share first: the net is clicked there.
            if (QApplication::focusWidget() != form.cxDBNetto22) qz::test::ClickAsTheMouseDoes(form.cxDBNetto22);
            qz::test::Type("1000,00");
            EnterUntil(form.cxTypZak);
            ASSERT_EQ(form.cxTypZak->currentText().toStdString(), "2");
            for (const char* f : amountFields) before[f] = Num(w.dm.cdsNotyRejT, f);
            ASSERT_NE(before["D1NETTO22"], 0);
            w.boxes.said.clear();
            k.road(form.cxTypZak);
            Settle();
            qz::test::PressButtonLetter(form.ZapisDow, Qt::Key_Z, "z");
        },
        false);

    const std::string dowod = StoredNumberStarting(w.y, std::to_string(k.group) + "-05-00002");
    ASSERT_FALSE(dowod.empty()) << "the purchase is stored";
    EXPECT_EQ(w.y.StoredHeaderField(dowod, "DZTYP").AsString(), k.code);
    for (const char* f : amountFields) {
        const bool net = std::string(f) != "D1VAT22";
        const bool emptied = k.amounts == CodeSettled::AllEmptied || (k.amounts == CodeSettled::NetsEmptied && net);
        EXPECT_EQ(Amount(w.y.StoredHeaderField(dowod, f)), emptied ? 0.0 : before[f]) << f;
    }
    EXPECT_EQ(Said(w.boxes.said, "Czy chcesz zmienić Kod zakupu ?"), k.questions);
    EXPECT_EQ(Said(w.boxes.said, "Zapisy z tym kodem nie wchodzą do rejestru zakupów VAT."), k.notices);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, PurchaseCodeSettledInTheBox,
    ::testing::Values(
        CodeSettled{"8, then 2 typed after a pause", 20, TypedAfterAPause("8", "2"), "2", CodeSettled::Kept, 0, 0},
        CodeSettled{"End", 20, Pressed(Qt::Key_End), "2", CodeSettled::Kept, 0, 0},
        CodeSettled{"PageDown", 20, Pressed(Qt::Key_PageDown), "2", CodeSettled::Kept, 0, 0},
        CodeSettled{"Home", 20, Pressed(Qt::Key_Home), "2", CodeSettled::Kept, 0, 0},
        CodeSettled{"the wheel turned down the list", 20, Wheeled(6), "2", CodeSettled::Kept, 0, 0},
        CodeSettled{"1, then 2 typed after a pause in group 22", 22, TypedAfterAPause("1", "2"), "2", CodeSettled::Kept,
                    0, 0},
        CodeSettled{"control: 5 typed, Enter", 20, [](QComboBox* box) {
                        TypedAtOnce("5")(box);
                        qz::test::Press(Qt::Key_Return, "\r");
                    }, "5", CodeSettled::NetsEmptied, 0, 1},
        CodeSettled{"control: 5 picked from the list", 20, Picked("5"), "5", CodeSettled::NetsEmptied, 0, 1},
        CodeSettled{"control: 1 typed and the box left in group 22", 22, [](QComboBox* box) {
                        TypedAtOnce("1")(box);
                        qz::test::Press(Qt::Key_Tab, "\t");
                    }, "1", CodeSettled::AllEmptied, 1, 0}),
    [](const ::testing::TestParamInfo<CodeSettled>& i) { return "row" + std::to_string(i.index); });
