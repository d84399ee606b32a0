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

namespace qz::documents {

namespace {

struct TransferField {
    const char* field;
    const char* caption;
    int maxLength;
    bool upper;
};
const TransferField kFields[9] = {
    {"NAZWAODB", "Nazwa odbiorcy", 50, true},        {"ADRESODB", "Adres odbiorcy", 50, true},
    {"RACHODB", "Nr rachunku odbiorcy", 35, false},  {"KWOTA", "Kwota PLN", 0, false},
    {"RACHUNU", "Nr rachunku zleceniodawcy", 35, false}, {"NAZWAU", "Nazwa zleceniodawcy", 50, true},
    {"ADRESU", "Adres zleceniodawcy", 50, true},     {"TYTULEM", "Tytułem", 50, true},
    {"TYTULEMCD", "", 50, true}};

const char* const kReportNames[9][2] = {{"NazwaOdb", "NAZWAODB"}, {"AdresOdb", "ADRESODB"}, {"RachuOdb", "RACHODB"},
                                        {"KwotaPrzel", "KWOTA"},  {"RachZlec", "RACHUNU"},  {"NazwaZlec", "NAZWAU"},
                                        {"AdresZlec", "ADRESU"},  {"Tytulem", "TYTULEM"},   {"TytulemCD", "TYTULEMCD"}};

qz::data::Field* FieldNoCase(const qz::data::ClientDataSet& ds, std::string_view name) {
    auto& d = const_cast<qz::data::ClientDataSet&>(ds);
    for (int i = 0; i < d.FieldCount(); ++i)
        if (qz::os::EqualNoCase(d.Fields(i).FieldName(), name)) return &d.Fields(i);
    return nullptr;
}

}  // namespace

bool TransferReportValue(const qz::data::ClientDataSet& record, std::string_view name, std::string& value) {
    for (const auto& n : kReportNames) {
        if (!qz::os::EqualNoCase(n[0], name)) continue;
        const qz::data::Field* f = record.Active() && !record.IsEmpty() ? FieldNoCase(record, n[1]) : nullptr;
        if (std::string_view(n[1]) == "KWOTA") {
            const double amount = f ? f->AsFloat() : 0.0;
            value = QLocale(QLocale::Polish).toString(amount, 'f', 2).toStdString();
        } else {
            value = f ? f->AsString() : std::string();
        }
        return true;
    }
    return false;
}

namespace {

// One copy of the order, its top edge at `y` of the band.
void TransferCopy(qz::report::Band& b, double y, const char* copyCaption) {
    using qz::report::kFrameAll;
    b.Text(0, y, 110, 7, "Polecenie przelewu").Bold().Size(12);
    b.Text(110, y, 80, 7, copyCaption).Right().Size(8);
    // A numbered box: its caption in small print and the value framed under it.
    auto box = [&](double x, double top, double w, const char* caption, const char* value, bool right = false) {
        b.Text(x, top, w, 3.5, caption).Size(6);
        auto& v = b.Text(x, top + 3.5, w, 6, value).Frame(kFrameAll).Middle().Size(10);
        if (right) v.Right();
    };
    double t = y + 9;
    box(0, t, 190, "01. Nazwa odbiorcy", "[NazwaOdb]");
    box(0, t += 10.5, 190, "02. Nazwa odbiorcy c.d.", "[AdresOdb]");
    box(0, t += 10.5, 190, "03. Nr rachunku odbiorcy", "[RachuOdb]");
    t += 10.5;
    b.Text(0, t, 40, 3.5, "04.").Size(6);
    b.Text(0, t + 3.5, 20, 6, "PLN").Frame(kFrameAll).Center().Middle().Size(10);
    b.Text(20, t + 3.5, 10, 6, "P").Frame(kFrameAll).Center().Middle().Size(10);
    box(90, t, 100, "05. Kwota przelewu", "[KwotaPrzel]", true);
    box(0, t += 10.5, 190, "06. Nr rachunku zleceniodawcy ( przelewu )", "[RachZlec]");
    box(0, t += 10.5, 190, "07. Nazwa zleceniodawcy", "[NazwaZlec]");
    box(0, t += 10.5, 190, "08. Nazwa zleceniodawcy c.d.", "[AdresZlec]");
    box(0, t += 10.5, 190, "09. Tytułem", "[Tytulem]");
    box(0, t += 10.5, 190, "10. Tytułem c.d.", "[TytulemCD]");
    t += 10.5;
    b.Text(0, t, 50, 3.5, "11. Opłata").Size(6);
    b.Text(0, t + 3.5, 50, 14, "").Frame(kFrameAll);
    b.Text(60, t, 130, 3.5, "12.  pieczęć, data i podpis(y) zleceniodawcy").Size(6);
    b.Text(60, t + 3.5, 130, 14, "").Frame(kFrameAll);
}

}  // namespace

qz::report::ReportTemplate TransferTemplate() {
    qz::report::ReportTemplate t;
    t.name = "Polecenie przelewu";
    t.page.left = t.page.top = t.page.right = t.page.bottom = 10;
    auto& band = t.ReportTitle(277);
    TransferCopy(band, 0, "Odcinek dla odbiorcy");
    band.Line(0, 138, 190, 138, 0.1);  // where the sheet is cut
    TransferCopy(band, 141, "Odcinek dla zleceniodawcy");
    return t;
}

TOPrzelNewH::TOPrzelNewH(QWidget* parent) : QDialog(parent), record_(std::make_unique<qz::data::ClientDataSet>("cdsPar")) {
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
        if (std::string_view(kFields[i].field) == "RACHODB" || std::string_view(kFields[i].field) == "RACHUNU")
            e->setInputMask(QStringLiteral("99 9999 9999 9999 9999 9999 9999"));
        qz::data::Field* f = loaded_ && !record_->IsEmpty() ? FieldNoCase(*record_, kFields[i].field) : nullptr;
        if (f) e->setText(QString::fromStdString(f->AsString()));
        const std::string name = kFields[i].field;
        connect(e, &QLineEdit::textEdited, this, [this, name](const QString& t) {
            qz::data::Field* fld = FieldNoCase(*record_, name);
            if (!fld) return;
            if (record_->State() == qz::data::DataSetState::Browse) record_->Edit();
            if (name == "KWOTA")
                fld->SetAsFloat(QLocale(QLocale::Polish).toDouble(t));
            else
                fld->SetAsString(t.toStdString());
        });
        const int r = grids[g]->rowCount();
        grids[g]->addWidget(new QLabel(QString::fromUtf8(kFields[i].caption), groups[g]), r, 0);
        grids[g]->addWidget(e, r, 1);
    }
    layout->addWidget(groups[0]);
    layout->addWidget(groups[1]);
    auto* buttons = new QHBoxLayout;
    Drukuj = new QPushButton(QStringLiteral("&Drukuj"), this);
    Zakoncz = new QPushButton(QString::fromUtf8("&Zakończ"), this);
    buttons->addWidget(Drukuj);
    buttons->addWidget(Zakoncz);
    layout->addLayout(buttons);
    connect(Drukuj, &QPushButton::clicked, this, &TOPrzelNewH::DrukujClick);
    connect(Zakoncz, &QPushButton::clicked, this, &QDialog::reject);
}

TOPrzelNewH::~TOPrzelNewH() = default;

void TOPrzelNewH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!loaded_) {
        QTimer::singleShot(0, this, &QDialog::reject);  // reported already: the form closes itself
        return;
    }
    edits_[0]->setFocus();
}

void TOPrzelNewH::DrukujClick() {
    if (!loaded_) return;
    qz::report::Report report(TransferTemplate());
    report.SetValueHandler([this](const std::string& name, qz::db::Value& value) {
        std::string text;
        if (TransferReportValue(*record_, name, text)) value = qz::db::Value(text);
    });
    report.ShowPreview(this);
}

}  // namespace qz::documents
