/*
 * Shows a modal list of a company's partners and copies the confirmed choice into the shared
 * working context. The constructor builds the widgets and FormCreate fills them, finding the
 * company in the system folder and the partners in the current year's folder. Accepting and
 * rejecting both pass through done, where FormClose writes the context before the dialog closes.
 * RunPartnerList drives all this and takes its answer from DialogConfirmed in the context. Grid
 * rows and rows_ share one numbering, which the choice depends on.
 */
#include "companies/Partners.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "companies/Postcodes.h"
#include "core/CompanyPanel.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/DialogPort.h"
#include "platform/os/NumberText.h"
#include "platform/os/Text.h"

namespace qz::companies {

using qz::db::Table;
using qz::db::Value;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// A field missing from the row reads as empty text, so callers need no test of their own.
std::string Field(const qz::shared::CompanyRow& r, const char* name) {
    auto it = r.find(name);
    return it == r.end() ? std::string() : it->second;
}
}  // namespace

// Returns the rows in the order of the index FoldNipX, which is also the order shown in the list.
// A database error gives an empty list, the same result as a table without partners.
std::vector<PartnerRow> ReadPartners(const std::string& yearFolder) {
    std::vector<PartnerRow> rows;
    try {
        Table t;
        t.Open(yearFolder, qz::core::files::Partners);
        t.SetIndexName("FoldNipX");
        // Column positions are looked up once, before the loop. A negative one marks a column this
        // table lacks, which then reads as empty text, or as 0 for UDZIAL.
        auto idx = [&](const char* n) { return t.FieldIndex(n); };
        const int iPit = idx("PIT5L"), iNaz = idx("NAZWISKO"), iImie = idx("IMIE"), iKod = idx("KODPOCZT"),
                  iMiasto = idx("MIASTO"), iUl = idx("ULICA"), iDom = idx("NRDOM"), iLok = idx("NRLOK"),
                  iRach = idx("RACHBANK"), iNip = idx("NIP"), iReg = idx("RegonW"), iUrz = idx("URZSKARB"),
                  iUdz = idx("UDZIAL"), iFol = idx("FOLDER"), iKodus = idx("KodusWSP"), iUr = idx("DATAUR"),
                  iGm = idx("GMINA"), iDe = idx("KodDE"), iMie = idx("MIEJSCE"), iRod = idx("NAZWROD");
        t.ForEachRow([&](const std::vector<Value>& v) {
            auto s = [&](int i) { return i >= 0 ? v[static_cast<std::size_t>(i)].AsString() : std::string(); };
            PartnerRow p;
            p.PIT5L = s(iPit), p.NAZWISKO = s(iNaz), p.IMIE = s(iImie), p.KODPOCZT = s(iKod), p.MIASTO = s(iMiasto);
            p.ULICA = s(iUl), p.NRDOM = s(iDom), p.NRLOK = s(iLok), p.RACHBANK = s(iRach), p.NIP = s(iNip);
            p.RegonW = s(iReg), p.URZSKARB = s(iUrz), p.FOLDER = s(iFol), p.KodusWSP = s(iKodus), p.DATAUR = s(iUr);
            p.GMINA = s(iGm), p.KodDE = s(iDe), p.MIEJSCE = s(iMie), p.NAZWROD = s(iRod);
            p.UDZIAL = iUdz >= 0 ? v[static_cast<std::size_t>(iUdz)].AsDouble() : 0;
            rows.push_back(std::move(p));
        });
    } catch (const qz::db::DbError&) {
        // Partners read before the error are dropped, so a partial list is not shown as complete.
        rows.clear();
    }
    return rows;
}

// Reads the company list anew on each call and returns a copy of the first row whose FOLDER equals
// `symbol` exactly.
std::optional<qz::shared::CompanyRow> FindCompany(const std::string& systemFolder, const std::string& symbol) {
    for (auto& r : qz::shared::ReadCompanyList(CompanyListQz(), systemFolder))
        if (Field(r, "FOLDER") == symbol) return r;
    return std::nullopt;
}

// Empty parts keep their spaces. With the parts K, M, U, 5 and 3 the result is "K M U 5 /3";
// without a flat number it is "K M U 5 " with the space at the end.
std::string ComposeAddress(const std::string& kod, const std::string& miasto, const std::string& ulica,
                           const std::string& nrdom, const std::string& nrlok) {
    std::string a = kod + " " + miasto + " " + ulica + " " + nrdom + " ";
    if (!nrlok.empty()) a += "/" + nrlok;
    return a;
}

// Overwrites the company fields of the context one by one; a field absent from the row clears its
// old value. Each tax office is looked up with both its code and its name as stored in the row.
void LoadCompanyHeader(const qz::shared::CompanyRow& r, qz::core::WorkingContext& c) {
    c.CompanyShortName = Field(r, "NAZWASKR");
    c.CompanyNip = Field(r, "NIP");
    c.CompanyBankAccount3 = Field(r, "RACHBANK3");
    c.CompanyName2 = Field(r, "NAZWA2");
    c.CompanyCity = Field(r, "MIASTO");
    c.CompanyPostcode = Field(r, "KOD");
    c.CompanyAddress =
        ComposeAddress(Field(r, "KOD"), Field(r, "MIASTO"), Field(r, "ULICA"), Field(r, "NRDOM"), Field(r, "NRLOK"));
    c.VatTaxOffice = qz::core::TaxOfficeNameFor(c, Field(r, "KodusVAT"), Field(r, "URZSKARVAT"));
    c.CompanyBankAccount1 = Field(r, "RACHBANK1");  // the VAT office's account
    c.CitTaxOffice = qz::core::TaxOfficeNameFor(c, Field(r, "KodusCIT"), Field(r, "URZSKARCIT"));
    c.CompanyBankAccount2 = Field(r, "RACHBANK2");  // the income-tax office's account
}

// Fills the composed texts (full name, address) and the separate parts from the same row, so both
// forms describe one partner. With FOLDER "AB" and NIP "123", PartnerFolderNip becomes "AB_123".
void LoadPartner(const PartnerRow& p, qz::core::WorkingContext& c) {
    c.PartnerPit5L = p.PIT5L;
    c.PartnerFullName = p.NAZWISKO + "  " + p.IMIE;
    c.PartnerAddress = ComposeAddress(p.KODPOCZT, p.MIASTO, p.ULICA, p.NRDOM, p.NRLOK);
    c.PartnerBankAccount = p.RACHBANK;
    c.PartnerNip = p.NIP;
    c.PartnerRegon = p.RegonW;
    c.PartnerTaxOffice = qz::core::TaxOfficeNameFor(c, p.KodusWSP, p.URZSKARB);
    c.PartnerShare = p.UDZIAL;
    c.PartnerFolderNip = p.FOLDER + "_" + p.NIP;
    c.PartnerTaxOfficeCode = p.KodusWSP;
    c.PartnerFirstName = p.IMIE;
    c.PartnerSurname = p.NAZWISKO;
    c.PartnerBirthDate = p.DATAUR;
    c.PartnerStreet = p.ULICA;
    c.PartnerHouseNo = p.NRDOM;
    c.PartnerFlatNo = p.NRLOK;
    c.PartnerPostcode = p.KODPOCZT;
    c.PartnerCommune = p.GMINA;
    c.PartnerKodDE = p.KodDE;
    c.PartnerPlace = p.MIEJSCE;
    c.PartnerBusinessKind = p.NAZWROD;
}

// Only the exact text "0" gives false; empty text counts as linear tax.
bool PartnerPaysLinearTax(const std::string& pit5l) { return pit5l != "0"; }

std::string ShareSumText(double sum) {
    // "%05.2f": zeros in front up to five characters, after the sign; a decimal
    // comma, as every amount on screen has.
    std::string s = qz::os::FixedText(sum, 2);
    // 7.5 gives "7.50", one character short of five, so it becomes "07.50" and then "07,50 %". 100
    // gives "100.00", which is long enough and stays "100,00 %".
    const std::size_t digitsAt = s[0] == '-' ? 1 : 0;
    if (s.size() < 5) s.insert(digitsAt, 5 - s.size(), '0');
    std::replace(s.begin(), s.end(), '.', ',');
    return s + " %";
}

TOadruzH::TOadruzH(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Lista WSPÓLNIKÓW - PIT-5 / PIT-5L wg.ustawień");
    auto* layout = new QVBoxLayout(this);
    gvWlascT = new QTableWidget(0, 7, this);
    gvWlascT->setObjectName("gvWlascT");
    // These seven headings follow the column numbers that FormCreate fills; change both together.
    gvWlascT->setHorizontalHeaderLabels({"Nazwisko", "Imię", "Udział %", "NIP", "REGON", "Miasto", "FOLDER"});
    gvWlascT->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gvWlascT->setSelectionBehavior(QAbstractItemView::SelectRows);
    gvWlascT->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting would move grid rows away from their places in rows_, and FormClose would then load
    // another partner than the one marked.
    gvWlascT->setSortingEnabled(false);
    gvWlascT->verticalHeader()->hide();
    gvWlascT->installEventFilter(this);
    layout->addWidget(gvWlascT);
    EmptyInfo = new QLabel("< Brak danych >", this);
    EmptyInfo->setObjectName("EmptyInfo");
    layout->addWidget(EmptyInfo);
    auto* footer = new QHBoxLayout;
    FooterCount = new QLabel(this);
    FooterCount->setObjectName("FooterCount");
    FooterShare = new QLabel(this);
    FooterShare->setObjectName("FooterShare");
    footer->addWidget(FooterCount);
    footer->addWidget(FooterShare);
    layout->addLayout(footer);
    auto* buttons = new QHBoxLayout;
    cxButton2 = new QPushButton("&Wybierz", this);
    cxButton2->setObjectName("cxButton2");
    CancelBtn = new QPushButton("&Anuluj ", this);
    CancelBtn->setObjectName("CancelBtn");
    // In a dialog Qt makes push buttons auto-default, so Enter could press one of them; with this
    // off, Enter in the list is left to eventFilter.
    cxButton2->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(cxButton2);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(gvWlascT, &QTableWidget::cellDoubleClicked, this, [this] { gvWlascTDblClick(); });
    // Comes last because it writes into the widgets made above. Running it in the constructor lets
    // RunPartnerList ask CreationFailed before anything is shown.
    FormCreate();
}

// Reads the company first and stops if it is not found, leaving the list unfilled and
// creationFailed_ set. The flag later turns every way of closing into a rejection.
void TOadruzH::FormCreate() {
    auto& c = qz::core::Ctx();
    const std::string system = qz::os::JoinPath(c.RqRootFolder, c.SystemFolderName);
    auto company = FindCompany(system, c.CurrentCompanySymbol);
    if (!company) {
        qz::core::ShowWarning("Uwaga !", "Błąd odczytu bazy : " + std::string(qz::core::files::CompanyList));
        creationFailed_ = true;
        c.DialogConfirmed = false;
        return;
    }
    company_ = *company;
    rows_ = ReadPartners(qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText));
    gvWlascT->setRowCount(static_cast<int>(rows_.size()));
    double sum = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& p = rows_[i];
        const int r = static_cast<int>(i);
        gvWlascT->setItem(r, 0, new QTableWidgetItem(Q(p.NAZWISKO)));
        gvWlascT->setItem(r, 1, new QTableWidgetItem(Q(p.IMIE)));
        gvWlascT->setItem(r, 2, new QTableWidgetItem(Q(qz::os::FormatAmount(p.UDZIAL))));
        gvWlascT->setItem(r, 3, new QTableWidgetItem(Q(p.NIP)));
        gvWlascT->setItem(r, 4, new QTableWidgetItem(Q(p.RegonW)));
        gvWlascT->setItem(r, 5, new QTableWidgetItem(Q(p.MIASTO)));
        gvWlascT->setItem(r, 6, new QTableWidgetItem(Q(p.FOLDER)));
        // The total is shown in the footer only; it is not compared with 100.
        sum += p.UDZIAL;
    }
    EmptyInfo->setVisible(rows_.empty());
    FooterCount->setText(QString::number(rows_.size()));
    FooterShare->setText(Q(ShareSumText(sum)));
    // Marks the first partner, so that accepting at once has a row to take.
    if (!rows_.empty()) gvWlascT->setCurrentCell(0, 0);
    setWindowTitle(Q("Lista WSPÓLNIKÓW - PIT-5 / PIT-5L wg.ustawień : Folder: " + c.CurrentCompanySymbol + "  " +
                     Field(company_, "NAZWASKR")));
}

void TOadruzH::FormShow() {
    if (creationFailed_) {
        // Put off until the event loop runs, because this is called while the dialog is still
        // being shown.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    gvWlascT->setFocus();
}

void TOadruzH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for example on restoring a minimized
    // window; the focus is then left where it was.
    if (!e->spontaneous()) FormShow();
}

void TOadruzH::gvWlascTDblClick() { accept(); }

// Sets DialogConfirmed for either outcome and loads the context after a confirmed one. With an
// empty list the choice still counts as confirmed: the company header is loaded and the partner
// fields stay as they were.
void TOadruzH::FormClose(int result) {
    auto& c = qz::core::Ctx();
    c.DialogConfirmed = result == QDialog::Accepted && !creationFailed_;
    // The header and the partner are loaded only for a confirmed choice: a
    // cancelled list leaves the values of the last run as they were.
    if (!c.DialogConfirmed) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int r = gvWlascT->currentRow();
    // PartnerPit5L follows the marked row for every caller, while the rest of the partner is
    // loaded only when ListCaller is 1. currentRow is -1 when nothing is marked, hence the range
    // test.
    if (r >= 0 && r < static_cast<int>(rows_.size())) c.PartnerPit5L = rows_[static_cast<std::size_t>(r)].PIT5L;
    LoadCompanyHeader(company_, c);
    if (c.ListCaller == 1 && r >= 0 && r < static_cast<int>(rows_.size()))
        LoadPartner(rows_[static_cast<std::size_t>(r)], c);
    QApplication::restoreOverrideCursor();
}

// QDialog sends accept, reject and closing the window through here, so the context is written in
// one place. FormClose runs before the base call, which ends the modal loop, so the caller finds
// the context ready.
void TOadruzH::done(int r) {
    if (creationFailed_) r = QDialog::Rejected;
    FormClose(r);
    QDialog::done(r);
}

// Return and the keypad's Enter in the list act like a double click. Returning true keeps the key
// from the table's own handling.
bool TOadruzH::eventFilter(QObject* watched, QEvent* event) {
    if (watched == gvWlascT && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool RunPartnerList(QWidget* owner) {
    TOadruzH dlg(owner);
    // FormCreate has already shown the warning and cleared DialogConfirmed, so the dialog is not
    // run.
    if (dlg.CreationFailed()) return false;
    qz::ui::Dialogs().RunModal(dlg);
    // Read from the context and not from the modal result, since FormClose has the last word on
    // whether the choice counts.
    return qz::core::Ctx().DialogConfirmed;
}

}  // namespace qz::companies
