/*
 * Writes the booked receipts of a chosen period, with their contractors and amounts, to a text
 * exchange file for another program. The dialog asks for the period and the target path, then
 * hands the data module's header and contractor datasets to the export function. Settings and
 * results travel through the shared warehouse context: the period and company data are read from
 * it, and the current document, contractor and empty-data flag are written back. The period must
 * therefore be in the context before the export starts. Blocks and numbered fields are gathered in
 * a writer during one walk over the headers, and the file is created only at the end.
 */
#include "warehouse/MagExport.h"

#include <filesystem>

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/DocumentList.h"
#include "core/ExchangeFile.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/DialogPort.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagJpk.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::core::ExchangeFileWriter;
using qz::core::MessageLines;
using qz::core::ShowWarning;
using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

std::string Text(ClientDataSet& ds, const char* f) { return ds.FieldByName(f).AsString(); }
// Drops the dashes, so "2024-03-05" becomes "20240305".
std::string Digits8(const std::string& date) { return qz::core::RemoveThreeChars(date, "-", "", ""); }

// Header fields in the exchange file's amount order.
const std::pair<int, const char*> kAmounts[] = {
    {60, "D1NETTO22"}, {61, "D1VAT22"}, {62, "D1NETTO07"}, {63, "D1VAT07"}, {64, "D1NETTO05"},
    {65, "D1VAT05"},   {66, "D1NETTO03"}, {67, "D1VAT03"}, {68, "D1NETTO00"}, {69, "D1NETTOZW"},
};

// Expects the number already padded with zeros. Cutting it at 15 characters shows a full-length
// number without its padding.
void PostcodeWarning(const std::string& firstLine, const std::string& paddedNumber) {
    ShowWarning("Uwaga błąd !",
                MessageLines({firstLine, "program podstawi domyślną pocztę", "",
                              "Odśwież zapisy zbioru \\...\\MAG\\SYSTEM\\Miastau.DB", "",
                              "- Ustaw się na dowodzie :" + paddedNumber.substr(0, 15),
                              "- <F3> Kontrahenci -> Edytuj -> Zapisz", "Przed zapisem sprawdź poprawność poczty, gdyż",
                              "program podpowiada Miejscowość jako Pocztę."}));
}

}  // namespace

std::string ReceiptExportFolder() { return qz::os::JoinPath(Mag().ProgramFolder, "RQ/-PARAM-"); }

// Returns true when the file was written, even if no document fell in the period; that case only
// changes the closing message. False means the write failed, and the user has already been told.
bool ExportReceiptsToFile(const std::string& path, ClientDataSet& headers, ClientDataSet& contractors) {
    WarehouseContext& c = Mag();
    // Stays true until the first document passes the filters below, so it tells later readers of
    // the context whether the period had data.
    c.ReportDataEmpty = true;
    ExchangeFileWriter w;
    w.Marker(qz::core::ExchangeUserBlock);
    w.Field(1, qz::core::RemoveThreeChars(c.CompanyNip, "-", "", ""));
    w.Field(2, c.CurrentYearText);
    w.Field(3, c.CurrentCompanySymbol);
    w.Marker(qz::core::ExchangeUserBlockEnd);

    qz::db::Table postcodes;
    // Without the postcode table the export still runs: every lookup then finds nothing and the
    // company's own post office is used instead.
    if (qz::db::Table::Exists(YearFolder(), files::Postcodes)) postcodes.Open(YearFolder(), files::Postcodes);
    // An empty optional means the table is not open or the code is not in it. A row that is found
    // counts as an answer even when its POCZTA is blank.
    auto postOffice = [&](const std::string& kod) -> std::optional<std::string> {
        if (!postcodes.Active() || !postcodes.FindKey({Value(kod)})) return std::nullopt;
        return postcodes.FieldByName("POCZTA").AsString();
    };

    // The working copy is walked whole; the main window's view is put back after.
    const bool wasFiltered = headers.Filtered();
    const std::string filter = headers.Filter();
    // The document number is remembered rather than the row position, because the walk moves the
    // cursor.
    const std::string focused = headers.Active() && !headers.IsEmpty() ? Text(headers, "DOWOD") : std::string();
    // The main window's filter may show a single month, while the period can span several, so it
    // has to be off during the walk.
    headers.SetFiltered(false);
    int exported = 0;
    for (headers.First(); !headers.Eof(); headers.Next()) {
        const std::string dowod = Text(headers, "DOWOD");
        // Fifteen zeros make every substr below valid, even for an empty number, since the highest
        // start used is 12.
        const std::string padded = dowod + "000000000000000";
        const std::string datad = Text(headers, "DATAD");
        // Set before the filters, so skipped rows also leave their padded number and date in the
        // context.
        c.CurrentDocumentNumber = padded;
        c.DocumentDate = datad;
        if (headers.FieldByName("KSIEGN").AsInteger() != 1) continue;
        // Dates are compared as text, which needs both sides in the same year-month-day layout.
        // Both ends of the period are included.
        if (padded.substr(0, 2) != "20" || datad < c.DateFrom || datad > c.DateTo) continue;
        c.ReportDataEmpty = false;
        ++exported;
        w.Marker(qz::core::ExchangeDocumentBlock);
        c.DocumentGroupCode = 20;
        // The number is cut by fixed positions with the separators left out: "20-03-00012-ZKP"
        // gives 20, 03, 00012 and ZKP in fields 10 to 13.
        w.Field(10, padded.substr(0, 2));
        w.Field(11, padded.substr(3, 2));
        w.Field(12, padded.substr(6, 5));
        w.Field(13, padded.substr(12, 3));
        w.Field(14, Text(headers, "DFAKTZ"));
        w.Field(15, Digits8(datad));
        w.Field(16, Digits8(Text(headers, "DATAR")));
        w.Field(18, Text(headers, "TEKST"));

        std::string symbol = Text(headers, "DSYMBOLKL");
        c.CurrentContractorSymbol = symbol;
        // A document without a contractor is not dropped. The default symbol is looked up like any
        // other, and if it is absent too, the branch for missing contractors handles it.
        if (symbol.empty()) {
            ShowWarning("Uwaga błąd!", MessageLines({"Niepoprawny symbol kontrahenta : \"" + symbol + "\"",
                                                     "program podstawi domyślny zapis : \"DOMYŚLNY\""}));
            symbol = "DOMYSLNY";
            c.CurrentContractorSymbol = symbol;
        }
        // Locate leaves the contractor dataset on the matching row, and the field reads in this
        // branch depend on that position.
        if (contractors.Active() && contractors.Locate("SYMBOLKL", {Value(symbol)})) {
            w.Field(30, symbol);
            const std::pair<int, const char*> fields[] = {{31, "NIP"},      {32, "NAZWASKR"},  {33, "NAZWA1"},
                                                          {35, "MIASTO"},   {36, "ULICA"},     {37, "NRDOM"},
                                                          {38, "NRLOK"},    {39, "DOPISEK"},   {40, "PRZELNAZ1"},
                                                          {41, "PRZELNAZ2"}};
            for (const auto& [n, f] : fields) w.Field(n, Text(contractors, f));
            const std::string kod = Text(contractors, "KOD");
            const auto poczta = kod.empty() ? std::nullopt : postOffice(kod);
            // Postcode and post office are written as a pair. If the contractor's code is blank or
            // unknown, both come from the company, so a foreign code is never joined with the
            // company's city.
            if (poczta) {
                w.Field(50, kod);
                w.Field(51, *poczta);
            } else {
                w.Field(50, c.CompanyPostcode);
                w.Field(51, c.CompanyCity);
                PostcodeWarning(kod.empty() ? "Niepoprawny kod pocztowy : " : "Niepoprawna lub brak nazwy poczty dla kodu : " + kod,
                                padded);
            }
        } else {
            // With no contractor row, fields 30 to 41 are left out and only the company's postcode
            // and city are written; the document and its amounts are still exported.
            w.Field(50, c.CompanyPostcode);
            w.Field(51, c.CompanyCity);
            ShowWarning("Uwaga błąd !", MessageLines({"Brak danych kontrahenta o symbolu : " + symbol,
                                                      "Uzupoełnij dane kontrahenta i powtórz procedurę.",
                                                      "Brak tych danych będzie generował błędne dane do eksportu."}));
        }
        for (const auto& [n, f] : kAmounts) w.Amount(n, headers.FieldByName(f).AsFloat());
        w.Marker(qz::core::ExchangeDocumentBlockEnd);
    }
    w.Marker(qz::core::ExchangeFileEnd);
    // The view is restored before the write, so a failed write also leaves the list as it was. The
    // filter has to be back before Locate, which then searches the rows the user sees.
    headers.SetFilter(filter);
    headers.SetFiltered(wasFiltered);
    headers.First();
    if (!focused.empty()) headers.Locate("DOWOD", {Value(focused)});

    if (!w.Write(path)) {
        ShowWarning("Uwaga błąd !", "Błąd przy próbie utworzenia zbioru do importu.");
        return false;
    }
    if (exported == 0) {
        qz::core::ShowInformation("Koniec procedury !",
                                  MessageLines({"Eksport danych do programu QZ zakończony.", "",
                                                "Brak danych w wybranym okresie od : " + c.DateFrom + "   do : " + c.DateTo,
                                                "Wybierz inny okres."}));
    } else {
        qz::core::ShowInformation("Koniec procedury !",
                                  MessageLines({"Eksport danych do programu QZ zakończony.",
                                                "Istnieją zapisy za okres od : " + c.DateFrom + "  do : " + c.DateTo, "",
                                                "Zbiór : " + path, "należy importować z programu QZ."}));
    }
    return true;
}

// The title is composed once from the context as it stands when the dialog opens. The widgets have
// the dialog as parent, so Qt deletes them with it.
TOEksportM::TOEksportM(QWidget* parent) : QDialog(parent) {
    setObjectName("OEksportM");
    const WarehouseContext& c = Mag();
    setWindowTitle(QString::fromStdString(c.ProgramTitle + "  Eksport z programu VAROROR za: " + c.CurrentYearText +
                                          " r.  dla : " + c.CurrentCompanySymbol));
    auto* root = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QString::fromUtf8(
        "Eksport przekazuje do programu QZ zaksięgowane dowody przychodu (zakupu) z wybranego okresu.\n\n"
        "1. Kliknij \"Wykonaj eksport\" i wybierz okres Od ... Do.\n"
        "2. Zbiór zapisywany jest domyślnie w folderze -PARAM- programu QZ (RQ\\-PARAM-),\n"
        "   można go jednak zapisać w dowolnym miejscu.\n"
        "3. Nazwa zbioru to symbol firmy i końcówka _M_IMP.TXT.\n\n"
        "Eksportowane są dowody przychodu numerowane 20-xxxxx-ZKP."));
    root->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    ZrobExporttBtn = new QPushButton(QStringLiteral("&Wykonaj eksport "), this);
    ZrobExporttBtn->setObjectName("ZrobExporttBtn");
    BitBtn1 = new QPushButton(QStringLiteral("&Zakończ "), this);
    BitBtn1->setObjectName("BitBtn1");
    buttons->addWidget(ZrobExporttBtn);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    root->addLayout(buttons);
    connect(ZrobExporttBtn, &QPushButton::clicked, this, &TOEksportM::ZrobExporttBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 360);
}

void TOEksportM::ZrobExporttBtnClick() {
    WarehouseContext& c = Mag();
    // The answer comes back through the context: DialogConfirmed tells whether to go on, and the
    // export reads DateFrom and DateTo from there.
    AskWarehousePeriod("Eksport za okres Od ... Do");
    if (!c.DialogConfirmed) return;
    c.ReportDataEmpty = true;
    qz::ui::FileDialogRequest r;
    r.fileName = c.CurrentCompanySymbol + "_M_IMP.TXT";
    r.initialFolder = ReceiptExportFolder();
    // Created before the save dialog opens, so that its starting folder exists; it remains even if
    // the user then cancels.
    qz::os::MakeFolders(r.initialFolder);
    r.filter = "Nazwa pliku|*_IMP.TXT";
    r.defaultExtension = "txt";
    const auto chosen = qz::ui::Dialogs().SaveFile(r);
    if (!chosen) return;
    TdmMain& dm = AppDataModule();
    // The result is not needed here, because the export reports both success and failure itself.
    ExportReceiptsToFile(qz::core::UpperCaseBaseName(*chosen), dm.cdsKPRnagT, dm.cdsKlienciT);
    // Moves the focus to the closing button, so the keyboard does not start a second export
    // straight away.
    BitBtn1->setFocus();
}

// Refuses to open the dialog once the data engine is marked as failed, since the export reads its
// tables. Otherwise the form lives on the stack for as long as the modal run lasts.
void FAKTEksportClick(QWidget* parent) {
    WarehouseContext& c = Mag();
    if (c.DataEngineFailed) {
        qz::core::ErrorBeep();
        ShowWarning("Uwaga !",
                    "Program wykrył błąd krytyczny jednej z baz.\rWykonanie eksportu niemożliwe. \r\rUruchom Awaryjną "
                    "reindeksację danych lub\rZamknij program i ponownie uruchom.\rJeśli próba się nie powiedzie - "
                    "\rpo utworzeniu kopii skontaktuj się z autorem programu.");
        return;
    }
    TOEksportM form(parent);
    qz::ui::Dialogs().RunModal(form);
}

}  // namespace qz::warehouse
