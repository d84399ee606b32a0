/*
 * Lets the user edit a transfer order and previews it as a two-copy slip. The constructor loads
 * the record from Par_dll.XML and ties nine editors to its fields by name. Text edits go into the
 * record as they are typed, while the amount enters it only through AmountAccepted. DrukujClick
 * runs that check once more, then builds the report from TransferTemplate and answers its
 * placeholders through TransferReportValue. The printout therefore shows what the record holds,
 * not what the editors display.
 */
#include "documents/TOPrzelNewH.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/report/Report.h"
#include "platform/ui/InputRules.h"
#include "shared/TwoCopySlip.h"
#include "shared/TypedAmount.h"

namespace qz::documents {

namespace {

// One editor of the form: the record field it edits, its label, and its limits. A maxLength of 0
// means that no limit is set, and upper turns on capitals.
struct TransferField {
    const char* field;
    const char* caption;
    int maxLength;
    bool upper;
};
// The order matters: the first four entries go into the recipient's group and the rest into the
// payer's, and the amount must stay at index 3, because AmountAccepted and DrukujClick use
// edits_[3].
const TransferField kFields[9] = {
    {"NAZWAODB", "Nazwa odbiorcy", 50, true},        {"ADRESODB", "Adres odbiorcy", 50, true},
    {"RACHODB", "Nr rachunku odbiorcy", 35, false},  {"KWOTA", "Kwota PLN", 0, false},
    {"RACHUNU", "Nr rachunku zleceniodawcy", 35, false}, {"NAZWAU", "Nazwa zleceniodawcy", 50, true},
    {"ADRESU", "Adres zleceniodawcy", 50, true},     {"TYTULEM", "Tytułem", 50, true},
    {"TYTULEMCD", "", 50, true}};

// Pairs each placeholder of the template with a record field. The left names must match the
// bracketed ones in TransferTemplate, or the report gets no value for them.
const char* const kReportNames[9][2] = {{"NazwaOdb", "NAZWAODB"}, {"AdresOdb", "ADRESODB"}, {"RachuOdb", "RACHODB"},
                                        {"KwotaPrzel", "KWOTA"},  {"RachZlec", "RACHUNU"},  {"NazwaZlec", "NAZWAU"},
                                        {"AdresZlec", "ADRESU"},  {"Tytulem", "TYTULEM"},   {"TytulemCD", "TYTULEMCD"}};

// Returns a pointer into the data set, which keeps ownership, or nullptr when no field has that
// name. The const_cast lets a const record be searched too; callers holding a const record should
// only read through the result.
qz::data::Field* FieldNoCase(const qz::data::ClientDataSet& ds, std::string_view name) {
    auto& d = const_cast<qz::data::ClientDataSet&>(ds);
    for (int i = 0; i < d.FieldCount(); ++i)
        if (qz::os::EqualNoCase(d.Fields(i).FieldName(), name)) return &d.Fields(i);
    return nullptr;
}

}  // namespace

// Returns false and leaves value untouched for a name that is not in kReportNames. A known name
// always yields true, even without a record: text fields then come out empty and the amount as
// zero.
bool TransferReportValue(const qz::data::ClientDataSet& record, std::string_view name, std::string& value) {
    for (const auto& n : kReportNames) {
        if (!qz::os::EqualNoCase(n[0], name)) continue;
        const qz::data::Field* f = record.Active() && !record.IsEmpty() ? FieldNoCase(record, n[1]) : nullptr;
        if (std::string_view(n[1]) == "KWOTA") {
            const double amount = f ? f->AsFloat() : 0.0;
            // Polish formatting with two decimals: 12.5 becomes "12,50", and a missing amount
            // "0,00".
            value = QLocale(QLocale::Polish).toString(amount, 'f', 2).toStdString();
        } else {
            value = f ? f->AsString() : std::string();
        }
        return true;
    }
    return false;
}

qz::report::ReportTemplate TransferTemplate() {
    using Box = qz::shared::SlipBox;
    constexpr auto kRight = Box::Align::Right, kCenter = Box::Align::Center;
    qz::shared::SlipLayout l{"Polecenie przelewu", "Polecenie przelewu", 110, 12, 9, 10.5, 10, 138,
                             {"Odcinek dla odbiorcy", "Odcinek dla zleceniodawcy"}, {}};
    // The rows are described once, while the layout above carries the titles of both copies. Names
    // in brackets are resolved by TransferReportValue at print time; the other texts are fixed.
    l.rows = {{{0, 190, "01. Nazwa odbiorcy", "[NazwaOdb]"}},
              {{0, 190, "02. Nazwa odbiorcy c.d.", "[AdresOdb]"}},
              {{0, 190, "03. Nr rachunku odbiorcy", "[RachuOdb]"}},
              {{0, 20, "04.", "PLN", kCenter, 40}, {20, 10, nullptr, "P", kCenter},
               {90, 100, "05. Kwota przelewu", "[KwotaPrzel]", kRight}},
              {{0, 190, "06. Nr rachunku zleceniodawcy ( przelewu )", "[RachZlec]"}},
              {{0, 190, "07. Nazwa zleceniodawcy", "[NazwaZlec]"}},
              {{0, 190, "08. Nazwa zleceniodawcy c.d.", "[AdresZlec]"}},
              {{0, 190, "09. Tytułem", "[Tytulem]"}},
              {{0, 190, "10. Tytułem c.d.", "[TytulemCD]"}},
              {{0, 50, "11. Opłata", nullptr, Box::Align::Left, 0, 14},
               {60, 130, "12.  pieczęć, data i podpis(y) zleceniodawcy", nullptr, Box::Align::Left, 0, 14}}};
    return qz::shared::TwoCopySlip(l);
}

// A missing or unreadable file only brings a warning: the window still opens with empty editors,
// and DrukujClick does nothing while loaded_ is false.
TOPrzelNewH::TOPrzelNewH(QWidget* parent) : SlipWindow("cdsPar", parent) {
    setObjectName("OPrzelNewH");
    setWindowTitle(QStringLiteral("Polecenie przelewu"));
    const auto& c = qz::core::Ctx();
    const std::string folder = qz::os::ResolvePath(c.RqRootFolder, "-PARAM-");
    const std::string file = qz::os::FindFileNoCase(folder, "Par_dll.XML");
    if (file.empty()) {
        qz::core::ShowWarning("Uwaga !", "Nie znaleziono zbioru Par_dll.XML");
    } else {
        try {
            record_->LoadFromFile(file);
            // Reached only when LoadFromFile has not thrown, so a failed load never counts as
            // loaded.
            loaded_ = true;
        } catch (const std::exception& e) {
            qz::core::ShowWarning("Uwaga !", "Nie znaleziono zbioru Par_dll.XML\r\r" + std::string(e.what()));
        }
    }
    auto* layout = new QVBoxLayout(this);
    QGroupBox* groups[2] = {new QGroupBox(QStringLiteral("Dane odbiorcy"), this),
                            new QGroupBox(QStringLiteral("Dane zleceniodawcy"), this)};
    QGridLayout* grids[2] = {new QGridLayout(groups[0]), new QGridLayout(groups[1])};
    for (int i = 0; i < 9; ++i) {
        const int g = i < 4 ? 0 : 1;
        QLineEdit* e = new QLineEdit(groups[g]);
        edits_[i] = e;
        if (kFields[i].maxLength) e->setMaxLength(kFields[i].maxLength);
        if (kFields[i].upper) qz::ui::SetCapitals(e);
        // The mask takes 26 digits, two and then six groups of four. Its spaces belong to the
        // editor's text, so they reach the record and the slip as well.
        if (std::string_view(kFields[i].field) == "RACHODB" || std::string_view(kFields[i].field) == "RACHUNU")
            e->setInputMask(QStringLiteral("99 9999 9999 9999 9999 9999 9999"));
        // Stays null when nothing was loaded, the record is empty or the field is absent; the
        // editor then starts blank.
        qz::data::Field* f = loaded_ && !record_->IsEmpty() ? FieldNoCase(*record_, kFields[i].field) : nullptr;
        // The amount shows as every amount on screen, the form its field reads back.
        if (f && std::string_view(kFields[i].field) == "KWOTA")
            e->setText(QString::fromStdString(qz::os::FormatAmount(f->AsFloat())));
        else if (f)
            e->setText(QString::fromStdString(f->AsString()));
        const std::string name = kFields[i].field;
        // textEdited fires for the user's typing but not for setText, so the filling above does
        // not put the record into edit mode. The name is captured by value because the handler
        // outlives this loop.
        connect(e, &QLineEdit::textEdited, this, [this, name](const QString& t) {
            qz::data::Field* fld = FieldNoCase(*record_, name);
            if (!fld) return;
            // Only the first change has to open the record for editing; later ones find it already
            // out of Browse.
            if (record_->State() == qz::data::DataSetState::Browse) record_->Edit();
            // The amount reaches the record only once it is accepted whole (on
            // leaving the field, or at the printout), never a readable prefix of it.
            if (name == "KWOTA") refusedText_.reset();
            else fld->SetAsString(t.toStdString());
        });
        // Fires on Enter or when the field loses the focus. The result is ignored here, so a
        // refused amount does not hold the user in the field.
        if (name == "KWOTA") connect(e, &QLineEdit::editingFinished, this, [this] { AmountAccepted(); });
        // Read once before adding, so that label and editor share a row. An empty grid already
        // reports one row, so the first pair lands in row 1.
        const int r = grids[g]->rowCount();
        grids[g]->addWidget(new QLabel(QString::fromUtf8(kFields[i].caption), groups[g]), r, 0);
        grids[g]->addWidget(e, r, 1);
    }
    layout->addWidget(groups[0]);
    layout->addWidget(groups[1]);
    AddButtons(layout, false);
    connect(Drukuj, &QPushButton::clicked, this, &TOPrzelNewH::DrukujClick);
}

QWidget* TOPrzelNewH::FirstEditor() const { return edits_[0]; }

// An empty return means accepted. The amount is zeroed first, so it is 0 for an empty text and for
// any refusal; a value of -5 gives a message and leaves 0.
std::string TransferAmountRefusal(std::string_view typed, double& amount) {
    const qz::shared::TypedAmount read = qz::shared::ReadTypedGrosze(typed);
    amount = 0;
    if (read.fault == qz::shared::TypedAmountFault::Empty) return {};
    if (!read.Ok()) return qz::shared::TypedAmountFaultText("Kwota PLN", typed, read);
    if (read.value < 0) return "Kwota przelewu nie może być ujemna: " + std::string(typed);
    amount = read.value;
    return {};
}

// Moves the typed amount into the record if it can be accepted. True does not prove that something
// was stored: without a loaded record or a KWOTA field there is nowhere to put it, and the text
// still passes.
bool TOPrzelNewH::AmountAccepted() {
    QLineEdit* e = edits_[3];
    const std::string typed = e->text().toStdString();
    double amount = 0;
    const std::string refusal = TransferAmountRefusal(typed, amount);
    if (refusal.empty()) {
        refusedText_.reset();
        qz::data::Field* f = loaded_ && !record_->IsEmpty() ? FieldNoCase(*record_, "KWOTA") : nullptr;
        if (!f) return true;
        if (record_->State() == qz::data::DataSetState::Browse) record_->Edit();
        f->SetAsFloat(amount);
        return true;
    }
    // The record keeps the amount it held; the field keeps the text to be
    // corrected, and the refusal is said once for it (leaving the field and then
    // pressing "Drukuj" is one attempt).
    if (refusedText_ != typed) {
        refusedText_ = typed;
        qz::core::ShowWarning("Uwaga !", refusal);
    }
    return false;
}

void TOPrzelNewH::DrukujClick() {
    if (!loaded_) return;
    // Checked again because leaving the field does not stop on a refusal; without this the slip
    // would show the older amount still held by the record.
    if (!AmountAccepted()) {
        edits_[3]->setFocus();
        return;
    }
    qz::report::Report report(TransferTemplate());
    report.SetValueHandler([this](const std::string& name, qz::db::Value& value) {
        std::string text;
        // For an unknown name the value is left as the report passed it in.
        if (TransferReportValue(*record_, name, text)) value = qz::db::Value(text);
    });
    report.ShowPreview(this);
}

}  // namespace qz::documents
