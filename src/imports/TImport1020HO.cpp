/*
 * Lists the converted invoices of the company folder and hands them to the import. The load
 * callback reads the list table into rows_ and builds the grid from it, while ticks and deletions
 * are passed on by invoice number. A CSV file is read through the converter window, which shares
 * no rows with this one: its export reaches the grid only through another load. The import works
 * on rows_ as last loaded.
 */
#include "imports/TImport1020HO.h"

#include <QStandardItem>

#include "core/DataModule.h"
#include "core/WorkingContext.h"
#include "imports/TImpObrob1020HO.h"
#include "imports/VatInvoiceImport.h"
#include "platform/os/Text.h"

namespace qz::imports {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The invoices' amounts as every list shows them ("1 234,50").
QString Amount(double v) { return QString::fromStdString(qz::os::FormatAmount(v)); }

}  // namespace

ListWindowProfile TImport1020HO::WindowProfile(TImport1020HO* self) {
    ListWindowProfile w;
    w.objectName = "TImport1020HO";
    w.title = "Import faktur VAT";
    w.shownTitle = qz::core::Ctx().DocumentGroupCode == 10 ? "   - Faktury Sprzedaży VAT gr.10 do importu  rok: "
                                                            : "   - Faktury Zakupu VAT gr.20 do importu   rok: ";
    w.postCaption = "&Importuj dowody";
    w.readCaption = "&Czytaj plik *.CSV";
    w.allCaption = "Zaznacz   &Wszystko";
    // Eighteen headers for sixteen cells: load supplies the ID and the tick apart, as the first
    // two members of each row.
    w.headers = {"ID",          "",           "Symbol kontrah.", "NIP",      "Faktura", "Netto",
                 "Vat",         "Brutto",     "Nazwa",           "Data Wyst.", "Term.Płatn.", "Rozl.VAT",
                 "Kod",         "Miasto",     "Ulica",           "Dom",      "Lokal",   "Kontakt"};
    w.table = VatInvoicesLayout(kVatListFile);
    w.readFailureNote = std::string("\r\rProblem podczas próby otwarcia zbioru : ") + kVatListFile;
    // An import that empties the list closes it as cancelled; the invoices' list
    // is written anew by each reading, its first row current.
    w.emptiedResult = QDialog::Rejected;
    w.tickColumnDoubleClick = false;
    w.width = 1250;
    w.height = 620;

    w.load = [self] {
        // Emptied first, so that a failed reading leaves no invoices of the previous load behind.
        self->rows_.clear();
        self->rows_ = ReadVatInvoices(self->folder_);
        std::vector<ImportListRow> rows;
        for (const auto& r : self->rows_) {
            // Only a wyb of exactly 1 shows as ticked.
            ImportListRow row{r.id, r.wyb == 1, {}};
            for (const QString& v : {Q(r.symbolKl), Q(r.nip), Q(r.faktura), Amount(r.netto), Amount(r.vat),
                                     Amount(r.brutto), Q(r.nazwa1), Q(r.dataWyst), Q(r.terminPlatn),
                                     Q(r.dataRozlVat), Q(r.kodP), Q(r.miasto), Q(r.ulica), Q(r.nrdom), Q(r.nrlok),
                                     Q(r.kontakt)})
                row.cells << new QStandardItem(v);
            rows.push_back(std::move(row));
        }
        return rows;
    };
    w.tick = [self](int id, int wyb) { TickVatInvoices(self->folder_, id, wyb); };
    w.remove = [self](const std::vector<int>& ids) { DeleteVatInvoices(self->folder_, ids); };
    w.readFile = [self] {
        TImpObrob1020HO converter(self->dm_, self);
        converter.Run();
    };
    w.importTicked = [self] {
        VatImportPorts ports;
        ports.warn = WarnByMessage;
        ports.ask = AskByMessage;
        auto data = VatImportData::Of(self->dm_);
        // Checked before anything is imported; false tells the window that no import ran.
        if (!data.reg.Active() || !data.entries.Active() || !data.invoices.Active()) {
            WarnByMessage("Uwaga !", "Dane roku nie są otwarte - import niemożliwy.");
            return false;
        }
        ImportVatInvoices(data, qz::core::Ctx(), self->rows_, ports);
        // True means that the import was run; it says nothing of how many invoices went in.
        return true;
    };
    return w;
}

TImport1020HO::TImport1020HO(qz::core::TDM& dm, QWidget* parent)
    : ImportListWindow(WindowProfile(this), parent), dm_(dm) {
    // Comes last, because the profile's callbacks reach dm_ and rows_, which don't exist yet while
    // WindowProfile runs.
    Start();
}

}  // namespace qz::imports
