/*
 * Prepares a tax office transfer slip: a one-row record is filled from the hand-off file and the
 * working context, edited in a form and printed in two copies. The table kFields drives the
 * record's columns, the form's rows and the lookup of report values, so a field is added or
 * resized there. Printing first checks the typed amount, then PostEdits writes the form into the
 * record, and TaxSlipReportValue answers the template's placeholders from that record and the
 * operator's choices. Without a readable hand-off file the form still appears, but loaded_ stays
 * false and printing does nothing.
 */
#include "settlements/TOPrzelUSH.h"

#include <cctype>
#include <cstdio>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/HandOff.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Grosze.h"
#include "platform/os/Text.h"
#include "platform/report/Report.h"
#include "platform/ui/InputRules.h"
#include "shared/CsvSplit.h"
#include "shared/TwoCopySlip.h"

namespace qz::settlements {

using qz::data::ClientDataSet;
using qz::data::DataType;
using qz::db::Value;

// Item 0 here and in PeriodTypes is the default: FillTaxTransferRecord stores it and the
// constructor selects it, so reordering a list changes both.
const char* const IdentifierTypes[5] = {"N-NIP", "R-REGON", "P-PESEL", "1-DOWÓD OS.", "2-PASZPORT"};
const char* const PeriodTypes[5] = {"M-Miesiąc", "P-Półrocze", "R-Rok", "K-Kwartał", "D-Dekada"};
// Two rules depend on this layout: the position is the month minus one, and the first two
// characters are what PostEdits stores in MIES. "03-MARZEC" stands at index 2 and is stored as
// "03".
const char* const PeriodNumbers[12] = {"01-STYCZEŃ", "02-LUTY",      "03-MARZEC",    "04-KWIECIEŃ",
                                       "05-MAJ",     "06-CZERWIEC",  "07-LIPIEC",    "08-SIERPIEŃ",
                                       "09-WRZESIEŃ", "10-PAŹDZIERNIK", "11-LISTOPAD", "12-GRUDZIEŃ"};

namespace {

// The name serves as the record's column, the edit's object name and the report's placeholder, so
// renaming one means changing the template as well. The size is both the column width and the
// longest text the edit accepts.
struct SlipField {
    const char* name;
    int size;  // 0: the amount
    const char* caption;
};
// In the order the operator moves through them (the lists stand between NIPZLEC and SYMBFORM).
const SlipField kFields[] = {
    {"NAZWAURZSK", 50, "1. Nazwa organu podatkowego"},
    {"ADRESURZSK", 50, "2. Adres organu podatkowego"},
    {"RACHURZSK", 35, "3. Numer rachunku bankowego organu podatkowego"},
    {"KWOTARZEL", 0, "5. Kwota"},
    {"RACHZLEC", 35, "6. Numer rachunku bankowego zleceniodawcy ( polecenie przelewu )  "},
    {"NAZWAZLEC", 60, "7-8. Nazwa i adres zleceniodawcy"},
    {"ADRESZLEC", 50, "7-8. Nazwa i adres zleceniodawcy"},
    {"NIPZLEC", 14, "9. NIP lub identyfikator uzupełniający     "},
    {"TYPIDENT", 15, "10. Typ identyfikatora"},
    {"ROK", 4, "11. Okres (rok)    "},
    {"TYPOKRESU", 10, "Typ okresu    "},
    {"MIES", 2, " Nr okresu"},
    {"SYMBFORM", 10, "12. Symbol formularza"},
    {"OPISPRZEL", 50,
     "13. Identyfikacja zobowiązania ( rodzaj dokumentu np.decyzja, tytuł wykonawczy, postanowienie )"},
};

// The mask takes 26 digits, two and then six groups of four. With the group blanks this makes 32
// characters, which fits the 35 of both account fields. QLineEdit::text() drops unfilled positions
// but keeps the group blanks.
const char* const kAccountMask = "99 9999 9999 9999 9999 9999 9999;_";

// A column that the data set lacks reads as empty text, so a hand-off file without it leaves that
// slip field blank. The const_cast is there only to reach FindField; nothing is changed.
std::string Field(const ClientDataSet& ds, const char* name) {
    const qz::data::Field* f = const_cast<ClientDataSet&>(ds).FindField(name);
    return f ? f->AsString() : std::string();
}

// Two decimals after a comma, thousands separated by blanks.
std::string AmountText(double x) {
    const std::string s = qz::core::FormatAmountGrouped(x);
    // Leading blanks are cut off. If the text were nothing but blanks, find_first_not_of would
    // return npos and substr would throw; the min turns that into an empty string.
    return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

// Digits and the characters given; everything else is refused.
qz::ui::CharRule DigitsAnd(std::string extra) {
    // The rule outlives this call, so it captures `extra` by value. A character of more than one
    // byte, such as a Polish letter, fails the size test and is refused.
    return [extra](const std::string& ch) {
        qz::ui::CharVerdict v;
        v.refused = !(ch.size() == 1 && (std::isdigit(static_cast<unsigned char>(ch[0])) ||
                                         extra.find(ch[0]) != std::string::npos));
        if (!v.refused) v.text = ch;
        return v;
    };
}

}  // namespace

// Returns nothing for text that cannot be read, a fraction of a grosz, zero, a negative amount or
// one too large to store. Both the print check and PostEdits go through here, so they agree on
// what an amount is.
std::optional<double> TaxTransferAmount(std::string_view text) {
    const std::optional<double> v = qz::os::ParseAmount(text);
    // A fraction of a grosz is refused, never rounded away unseen.
    if (!v || !qz::os::WithinGrosze(*v)) return std::nullopt;
    // Rounding comes after the fraction test, so it only removes floating-point residue and cannot
    // hide a typed third decimal. The negated comparison below also refuses a value that is not a
    // number.
    const double amount = qz::core::RoundAmount(-2, *v);
    // Nor an amount no table holds to the grosz (10^13 zł and more).
    if (!(amount > 0) || !qz::shared::ImportableAmount(amount)) return std::nullopt;
    return amount;
}

std::string TaxTransferAmountText(std::string_view typed) {
    return "Niepoprawna kwota do zapłaty : " + std::string(typed) +
           "\r\rWpisz kwotę większą od zera, np. 1234,50\r- uruchom ponownie < Drukuj >";
}

// Every code other than 206 counts as PIT-5. The next function makes the same split for the form
// symbol, and the two must stay in step or the window title and the slip would disagree.
std::string TaxTransferCaption(int reportCode) { return reportCode == 206 ? "Przelew PIT-5L" : "Przelew PIT-5"; }
std::string TaxTransferFormSymbol(int reportCode) { return reportCode == 206 ? "PIT-5L" : "PIT-5"; }

// Rebuilds the record from nothing, so it ends with exactly one posted row whatever it held
// before. It reads the hand-off data at its current row, which the caller must have positioned,
// and returns the month finally used.
int FillTaxTransferRecord(ClientDataSet& record, const ClientDataSet& handOff, int reportCode,
                          const std::string& yearText, double amount, int fallbackMonth) {
    record.Close();
    record.ClearFields();
    for (const auto& f : kFields)
        if (f.size) record.AddField(f.name, DataType::String, f.size);
        else record.AddField(f.name, DataType::Float);
    record.CreateDataSet();

    // A missing or out-of-range NRMC falls back to the given month, and that one to 1 if it is
    // also out of range: 13 with a fallback of 4 gives "04". Later steps rely on 1 to 12, both for
    // the MonthNames index and for the position in the period list.
    int month = static_cast<int>(const_cast<ClientDataSet&>(handOff).FindField("NRMC")
                                     ? const_cast<ClientDataSet&>(handOff).FieldByName("NRMC").AsInteger()
                                     : 0);
    if (month < 1 || month > 12) month = fallbackMonth;
    if (month < 1 || month > 12) month = 1;
    auto upper = [](const std::string& s) { return qz::os::UpperCase(s); };
    char mies[3];
    std::snprintf(mies, sizeof mies, "%02d", month);
    record.Append();
    // This helper is for the text columns. ROK gets the third and fourth digits of the year, so
    // "2024" is stored as "24", while the description in OPISPRZEL keeps the year in full.
    auto set = [&](const char* name, const std::string& v) { record.FieldByName(name).SetValue(Value(v)); };
    set("NAZWAURZSK", upper(Field(handOff, "URZSKCIT")));
    set("ADRESURZSK", "");
    set("RACHURZSK", Field(handOff, "URZSKCITRB"));
    // KWOTARZEL is the one Float column, so the number is stored directly and formatted only when
    // shown or printed.
    record.FieldByName("KWOTARZEL").SetValue(Value(amount));
    set("RACHZLEC", Field(handOff, "RACHUNU"));
    set("NAZWAZLEC", upper(Field(handOff, "NAZWAU")));
    set("ADRESZLEC", upper(Field(handOff, "ADRESU")));
    set("NIPZLEC", Field(handOff, "NIPU"));
    set("TYPIDENT", IdentifierTypes[0]);
    set("ROK", yearText.size() >= 4 ? yearText.substr(2, 2) : yearText);
    set("TYPOKRESU", PeriodTypes[0]);
    set("MIES", mies);
    set("SYMBFORM", TaxTransferFormSymbol(reportCode));
    set("OPISPRZEL", std::string("DEKLARACJA ZA ") + qz::core::MonthNames[month] + " " + yearText + " ROK");
    record.Post();
    return month;
}

// Returns false for an unknown name and leaves `value` untouched. Names match without regard to
// case, so the record's TYPIDENT is answered by the first branch, from the operator's choice, and
// never reaches the table search at the end.
bool TaxSlipReportValue(const ClientDataSet& record, const TaxSlipChoices& choices, std::string_view name,
                        std::string& value) {
    auto is = [&](const char* n) { return qz::os::EqualNoCase(name, n); };
    if (is("TypIdent")) value = choices.identifierType;
    else if (is("TypOkres")) value = choices.periodType;
    else if (is("PrzelewPar")) value = choices.transfer ? "P" : " ";
    else if (is("WplataPar")) value = choices.transfer ? " " : "W";
    else if (is("BankSlowniePar")) {
        // A transfer prints the payer's account the operator left in the form.
        auto field = [&](const char* n) {
            // A closed or empty record gives a null field, which the code below turns into empty
            // text or an amount of 0.
            return record.Active() && !record.IsEmpty() ? const_cast<ClientDataSet&>(record).FindField(n) : nullptr;
        };
        const qz::data::Field* account = field("RACHZLEC");
        const qz::data::Field* amount = field("KWOTARZEL");
        // For a deposit the same box shows the amount in words instead of an account.
        value = choices.transfer ? (account ? account->AsString() : std::string())
                                 : qz::core::AmountInWords("ZŁ", 0, amount ? amount->AsFloat() : 0.0);
    } else {
        for (const auto& f : kFields) {
            if (!is(f.name)) continue;
            const qz::data::Field* fld = record.Active() && !record.IsEmpty()
                                             ? const_cast<ClientDataSet&>(record).FindField(f.name)
                                             : nullptr;
            // A size of 0 marks the amount, which is printed in its grouped form. A known name
            // without a field still returns true, so its box is printed blank.
            value = !fld ? std::string() : f.size ? fld->AsString() : AmountText(fld->AsFloat());
            return true;
        }
        return false;
    }
    return true;
}

qz::report::ReportTemplate TaxSlipTemplate() {
    using Box = qz::shared::SlipBox;
    constexpr auto kCenter = Box::Align::Center;
    qz::shared::SlipLayout l{"Przelew do Urzędu Skarbowego", "Polecenie przelewu / wpłata gotówkowa", 120, 11, 8, 10, 9,
                             136, {"Odcinek dla banku / urzędu", "Odcinek dla zleceniodawcy"}, {}};
    // The names in brackets are those TaxSlipReportValue answers, so a new one needs an entry in
    // kFields or a branch there. The first two numbers of a box act as its left edge and width,
    // and the last full row runs to 158 + 32 = 190, the same edge as the single-box rows.
    l.rows = {{{0, 190, "1. Nazwa organu podatkowego", "[NAZWAURZSK]"}},
              {{0, 190, "2. Adres organu podatkowego", "[ADRESURZSK]"}},
              {{0, 190, "3. Numer rachunku bankowego organu podatkowego", "[RACHURZSK]"}},
              {{0, 10, "4. Wpłata/Przelew", "[WplataPar]", kCenter, 40}, {10, 10, nullptr, "[PrzelewPar]", kCenter},
               {90, 100, "5. Kwota", "[KWOTARZEL]"}},
              {{0, 190, "6. Numer rachunku bankowego zleceniodawcy / kwota słownie", "[BankSlowniePar]"}},
              {{0, 190, "7. Nazwa zleceniodawcy", "[NAZWAZLEC]"}},
              {{0, 190, "8. Adres zleceniodawcy", "[ADRESZLEC]"}},
              {{0, 60, "9. NIP lub identyfikator uzupełniający", "[NIPZLEC]"},
               {62, 40, "10. Typ identyfikatora", "[TypIdent]"},
               {104, 20, "11. Rok", "[ROK]"},
               {126, 30, "Typ okresu", "[TypOkres]"},
               {158, 32, "Nr okresu", "[MIES]"}},
              {{0, 60, "12. Symbol formularza", "[SYMBFORM]"}, {62, 128, "13. Identyfikacja zobowiązania", "[OPISPRZEL]"}},
              {{0, 80, "Pieczęć, data i podpis(y) zleceniodawcy", nullptr, Box::Align::Left, 0, 12}}};
    return qz::shared::TwoCopySlip(l);
}

TOPrzelUSH::TOPrzelUSH(QWidget* parent) : SlipWindow("dxMemPrzel", parent) {
    setObjectName("OPrzelUSH");
    auto& c = qz::core::Ctx();
    setWindowTitle(QString::fromStdString(TaxTransferCaption(c.ReportCode)));
    ClientDataSet handOff("cdsDll");
    const std::string paramFolder = qz::os::JoinPath(c.RqRootFolder, "-PARAM-");
    if (qz::core::ReadHandOffFile(handOff, paramFolder, true)) {
        // FillTaxTransferRecord reads the current row, so the data set is placed on its first one.
        handOff.First();
        FillTaxTransferRecord(*record_, handOff, c.ReportCode, c.CurrentYearText, c.TaxSlipAmount, c.CurrentMonth);
        loaded_ = true;
    }

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    auto addRow = [&](const char* caption, QWidget* w) {
        const int r = grid->rowCount();
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(w);
        grid->addWidget(label, r, 0);
        grid->addWidget(w, r, 1);
    };
    auto list = [&](const char* const* items, int n) {
        auto* box = new QComboBox(this);
        for (int i = 0; i < n; ++i) box->addItem(QString::fromUtf8(items[i]));
        box->setEditable(false);
        box->installEventFilter(this);
        return box;
    };
    // The table's order becomes the order of the rows and of edits_. The three list fields leave
    // the loop early with `continue`, so they have no entry in edits_.
    for (const auto& f : kFields) {
        const std::string name = f.name;
        if (name == "KWOTARZEL") {
            // The choice deposit / transfer stands before the amount.
            auto* radios = new QWidget(this);
            auto* rl = new QHBoxLayout(radios);
            rl->setContentsMargins(0, 0, 0, 0);
            Deposit = new QRadioButton("W", radios);
            Transfer = new QRadioButton("P", radios);
            rl->addWidget(Deposit);
            rl->addWidget(Transfer);
            rl->addStretch();
            auto* group = new QButtonGroup(this);
            group->addButton(Deposit);
            group->addButton(Transfer);
            // This happens before the toggled handler is connected, because the edit for RACHZLEC
            // comes later in the table and does not exist yet. It is created enabled, which
            // already suits a transfer.
            Transfer->setChecked(true);
            addRow("4. Wpłata/Przelew", radios);
        }
        if (name == "TYPIDENT") {
            IdentifierType = list(IdentifierTypes, 5);
            addRow(f.caption, IdentifierType);
            continue;
        }
        if (name == "TYPOKRESU") {
            PeriodType = list(PeriodTypes, 5);
            addRow(f.caption, PeriodType);
            continue;
        }
        if (name == "MIES") {
            PeriodNumber = list(PeriodNumbers, 12);
            addRow(f.caption, PeriodNumber);
            continue;
        }
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(f.name));
        if (f.size) e->setMaxLength(f.size);
        if (name == "RACHURZSK" || name == "RACHZLEC") e->setInputMask(QString::fromUtf8(kAccountMask));
        else if (name == "ROK") qz::ui::SetInputRule(e, DigitsAnd(""));
        else if (name == "NIPZLEC") qz::ui::SetInputRule(e, DigitsAnd("-"));
        // The amount keeps every character as typed ("1234.50", the keypad's point):
        // "&Drukuj" reads it as every typed amount is read, or refuses it with its word.
        else if (name != "KWOTARZEL") qz::ui::SetCapitals(e);
        // Filling the form, PostEdits and FirstEditor all work from this list; an edit left out of
        // it would be neither shown with data nor saved.
        edits_.push_back({name, e});
        addRow(f.caption, e);
    }
    AddButtons(layout, true);
    connect(Drukuj, &QPushButton::clicked, this, &TOPrzelUSH::DrukujBtnClick);
    // A deposit only disables the payer's account. Its text stays, so switching back to a transfer
    // brings it back unchanged.
    connect(Transfer, &QRadioButton::toggled, this, [this](bool on) { Edit("RACHZLEC")->setEnabled(on); });

    // Without a filled record there are no columns to read, so the form stays blank from here on.
    if (!loaded_) return;
    for (auto& [name, e] : edits_) {
        if (name == "KWOTARZEL") e->setText(QString::fromStdString(AmountText(record_->FieldByName(name).AsFloat())));
        else e->setText(QString::fromStdString(record_->FieldByName(name).AsString()));
    }
    IdentifierType->setCurrentIndex(0);
    PeriodType->setCurrentIndex(0);
    // MIES was written as two digits from 1 to 12, so stoi succeeds and "03" selects index 2.
    PeriodNumber->setCurrentIndex(std::stoi(record_->FieldByName("MIES").AsString()) - 1);
}

// The list fields are not found here and give nullptr. The callers in this class use the result
// unchecked, so they must ask for a field that has a line edit.
QLineEdit* TOPrzelUSH::Edit(std::string_view field) const {
    for (const auto& [name, e] : edits_)
        if (name == field) return e;
    return nullptr;
}

// Read from the widgets at the moment of printing. The two radio buttons exclude each other, so an
// unchecked Transfer means a deposit.
TaxSlipChoices TOPrzelUSH::Choices() const {
    TaxSlipChoices ch;
    ch.transfer = Transfer->isChecked();
    ch.identifierType = IdentifierType->currentText().toStdString();
    ch.periodType = PeriodType->currentText().toStdString();
    return ch;
}

// Relies on edits_ having at least one entry, which holds because the first field of the table
// gets a line edit.
QWidget* TOPrzelUSH::FirstEditor() const { return edits_.front().second; }

void TOPrzelUSH::PostEdits() {
    ClientDataSet& r = *record_;
    r.Edit();
    for (const auto& [name, e] : edits_) {
        if (name == "KWOTARZEL") {
            // An unreadable amount would be stored as 0; DrukujBtnClick has already turned such
            // text away before it calls this method.
            r.FieldByName(name).SetValue(Value(TaxTransferAmount(e->text().toStdString()).value_or(0)));
        } else {
            r.FieldByName(name).SetValue(Value(e->text().toStdString()));
        }
    }
    r.FieldByName("TYPIDENT").SetValue(Value(IdentifierType->currentText().toStdString()));
    r.FieldByName("TYPOKRESU").SetValue(Value(PeriodType->currentText().toStdString()));
    // Only the number goes into the two-character column: "04-KWIECIEŃ" is stored as "04".
    r.FieldByName("MIES").SetValue(Value(PeriodNumber->currentText().left(2).toStdString()));
    r.Post();
}

void TOPrzelUSH::DrukujBtnClick() {
    if (!loaded_) return;
    // No slip with an amount that cannot be read or is nothing to pay.
    QLineEdit* amount = Edit("KWOTARZEL");
    // The check precedes PostEdits, so a refused amount leaves the record as it was. Focus is set
    // on the field before the warning, ready for the correction.
    if (!TaxTransferAmount(amount->text().toStdString())) {
        amount->setFocus();
        qz::core::ShowWarning(TaxTransferAmountCaption, TaxTransferAmountText(amount->text().toStdString()));
        return;
    }
    PostEdits();
    const TaxSlipChoices choices = Choices();
    qz::report::Report report(TaxSlipTemplate());
    // The choices are copied into the handler, while the record is read through `this` whenever
    // the report asks for a value. For a name that is not known here the report's value is left
    // alone.
    report.SetValueHandler([this, choices](const std::string& name, Value& value) {
        std::string text;
        if (TaxSlipReportValue(*record_, choices, name, text)) value = Value(text);
    });
    report.ShowPreview(this);
}

// Applies to the three lists only. Delete and printable characters are swallowed, Alt with Up or
// Down opens the list, and plain arrows go on to the box and change the item.
bool TOPrzelUSH::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QComboBox*>(watched);
    if (box && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Delete) return true;  // a list keeps its item
        if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && (k->modifiers() & Qt::AltModifier)) {
            box->showPopup();
            return true;
        }
        // The lists take no typing.
        if (!k->text().isEmpty() && k->text().at(0).isPrint()) return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qz::settlements
