#include "warehouse/MagOpeningBalance.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "shared/CsvSplit.h"
#include "shared/TypedAmount.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentRules.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::core::ShowWarning;
using qz::data::ClientDataSet;
using qz::db::Value;
using Outcome = OpeningBalanceImport::Outcome;

namespace {

std::unique_ptr<ClientDataSet> Unfiltered(const ClientDataSet& ds) {
    auto all = ds.CloneCursor();
    all->SetMasterSource(nullptr, "", "");
    all->SetFiltered(false);
    return all;
}

bool IsOwnLine(ClientDataSet& l) { return l.FieldByName("DOWOD").AsString() == Mag().CurrentDocumentNumber; }

}  // namespace

std::string OpeningBalanceSourceFile() {
    const WarehouseContext& c = Mag();
    const std::string year = std::to_string(c.CurrentYear - 1);
    const std::string suffix = c.YearFolderSuffix.empty() ? std::string(".MRQ") : c.YearFolderSuffix;
    return qz::os::ResolvePath(c.CompanyDataPath, year + suffix + "\\" + ClosingBalanceFileName(c.CurrentYear - 1));
}

std::string OpeningBalanceRowFault(const ClosingBalanceRow& row, int rowNumber) {
    // A symbol is read as the goods field reads it: one of blanks alone names no goods.
    if (GoodsSymbolOf(row.symbol).empty()) return "Brak symbolu towaru w wierszu nr " + std::to_string(rowNumber) + ".";
    if (const std::string fault = GoodsSymbolWidthFault(GoodsSymbolOf(row.symbol), "w wierszu nr " + std::to_string(rowNumber));
        !fault.empty())
        return fault;
    const std::string at = "w wierszu nr " + std::to_string(rowNumber) + " (towar " + row.symbol + ")";
    // A quantity a rounding remainder off four decimals (a closing that wrote a sum
    // of doubles, 0.7999999999999999) is those four decimals; one with a fifth
    // decimal of its own is not a quantity any line holds.
    const int decimals = qz::shared::DecimalsOf(row.quantity);
    if (decimals < 0 || row.quantity < 0 || !HasAtMostDecimals(row.quantity, 4))
        return "Błędna ilość " + at + " : " + qz::os::FormatAmount(row.quantity, std::clamp(decimals, 4, 10)) +
               "\rIlość nie może być ujemna i ma najwyżej 4 miejsca po przecinku.";
    if (!qz::shared::ImportableAmount(row.price))
        return std::isfinite(row.price) ? qz::shared::AmountBeyondLimitText("CENA " + at, row.price)
                                        : "Błędna cena " + at + ".";
    return {};
}

OpeningBalanceImport ImportOpeningBalance() {
    WarehouseContext& c = Mag();
    OpeningBalanceImport r;
    r.file = OpeningBalanceSourceFile();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(r.file, ec)) {
        ShowWarning("Uwaga !", "Brak zbioru : " + r.file + "\r\r" +
                                   "- wczytaj dane z poprzedniego roku za miesiąc grudzień" + "\r" +
                                   "- uruchom procedurę : grupa C -> Narzędzia -> Zamknij rok-utwórz bilans zamknięcia "
                                   "roku za m-c grudzień");
        return r;
    }
    std::vector<ClosingBalanceRow> rows;
    try {
        rows = ReadClosingBalanceFile(r.file);
    } catch (const std::exception& e) {
        // A damaged file imports nothing rather than part of the balance.
        r.outcome = Outcome::Unreadable;
        ShowWarning("Uwaga !", "Błąd odczytu zbioru : " + r.file + "\r" + e.what());
        return r;
    }
    if (rows.empty()) {
        r.outcome = Outcome::NoRows;
        qz::core::ShowInformation("Uwaga !", "Brak danych do importu");
        return r;
    }
    // Every row is judged before anything changes: the balance is imported whole or not at all.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string fault = OpeningBalanceRowFault(rows[i], static_cast<int>(i) + 1);
        if (fault.empty()) continue;
        r.outcome = Outcome::Refused;
        ShowWarning("Uwaga !", fault + "\r\rZbiór : " + r.file + "\rImport BZ przerwany, nie wczytano żadnego zapisu.");
        return r;
    }

    TdmMain& dm = AppDataModule();
    auto lines = Unfiltered(dm.cdsNotyM);
    ClientDataSet& l = *lines;
    int own = 0, highestId = 0;
    for (l.First(); !l.Eof(); l.Next()) {
        highestId = std::max(highestId, static_cast<int>(l.FieldByName("IDNOTY").AsInteger()));
        if (IsOwnLine(l)) ++own;
    }
    c.EntryLineCounter = own;
    if (c.EntryLineCounter >= 1) {
        if (!qz::core::AskWarning("Uwaga !",
                                  "W dowodzie BO istnieją już zapisy.\rPonowny import związany jest z koniecznością "
                                  "usunięcia bieżących zapisów.\r\rCzy usunąć zapisy z bieżacego dowodu BO ?")) {
            r.outcome = Outcome::Declined;
            return r;
        }
        // The lines are replaced in the form only: the document's save stores
        // them, judged like any other change of its lines.
        std::vector<qz::data::Bookmark> marks;
        for (l.First(); !l.Eof(); l.Next())
            if (IsOwnLine(l)) marks.push_back(l.GetBookmark());
        for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
            l.GotoBookmark(*it);
            l.Delete();
            ++r.deletedLines;
        }
    }
    qz::core::ShowInformation("Informacja !",
                              "Program importuje zapisy z BZ poprzedniego roku.\r\rW zbiorze pomijane są konta z saldem 0");
    c.EntryLineCounter = 0;
    c.LastEntryId = std::max(c.LastEntryId, highestId);

    const YearVatRates rates = OpenYearVatRates();
    auto goods = Unfiltered(dm.cdsKontaM);
    GoodsFinder finder(*goods);
    for (const ClosingBalanceRow& row : rows) {
        // The symbol without blanks; a goods found only through the carry's fold
        // (the previous year's ŻÓŁWI carried as ZOLWI) gives the line its own
        // symbol, so the stock lands on the goods the carry made.
        std::string symbol = GoodsSymbolOf(row.symbol);
        const bool found = finder.LocateForLine(symbol);
        ++c.EntryLineCounter;
        ++c.LastEntryId;
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(c.LastEntryId);
        l.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
        l.FieldByName("LP").SetAsInteger(c.EntryLineCounter);
        l.FieldByName("SYMBTOW").SetAsString(symbol);
        // The quantity to its four decimals (the check let through only a rounding remainder more).
        l.FieldByName("ILOSC").SetAsFloat(qz::core::RoundAmount(-4, row.quantity));
        l.FieldByName("CENA").SetAsFloat(qz::core::RoundAmount(-2, row.price));
        l.FieldByName("DATA").SetAsString(c.DocumentDate);
        const VatCodeRate vat = RateForCode(row.vat, c.CurrentYear, rates);
        if (!vat.known) ShowWarning("Uwaga !", kMissingVatRateText);
        l.FieldByName("STVAT").SetAsFloat(vat.known ? vat.rate : 0.0);
        l.FieldByName("SYMBVAT").SetAsString(vat.letter);
        l.FieldByName("OPISVAT").SetAsString(row.vat);
        l.FieldByName("JM").SetAsString(row.unit);
        l.FieldByName("ILNAOPK").SetAsFloat(1);
        l.FieldByName("NAZWA").SetAsString(row.name);
        l.FieldByName("PKWIU").SetAsString("");
        if (found) {
            l.FieldByName("OPIS").SetAsString("BO - " + goods->FieldByName("NAZWA").AsString());
        } else {
            l.FieldByName("OPIS").SetAsString("BO - (?) brak konta : " + symbol + " " + row.name);
            ShowWarning("Uwaga !", "Brak konta : " + symbol + "\r\r" + "- dodaję konto w bazie kont");
            // The new goods holds no stock yet: saving the document books it.
            goods->Append();
            goods->FieldByName("SYMBOL").SetAsString(symbol);
            goods->FieldByName("CENA").SetAsFloat(qz::core::RoundAmount(-2, row.price));
            goods->FieldByName("NAZWA").SetAsString("(2)" + row.name);
            goods->FieldByName("JM").SetAsString("SZT");
            goods->FieldByName("VAT").SetAsString(row.vat.empty() ? std::string("00") : row.vat);
            goods->FieldByName("NAZWA_CD").SetAsString("");
            goods->FieldByName("STANP").SetAsFloat(0);
            goods->FieldByName("STANR").SetAsFloat(0);
            goods->FieldByName("OSTDATAP").SetAsString(c.DocumentDate);
            goods->FieldByName("OSTDOW").SetAsString(c.CurrentDocumentNumber);
            goods->FieldByName("GRTOWUSL").SetAsString("1");
            goods->FieldByName("NAOPAK").SetAsFloat(1);
            goods->Post();
            finder.Added();
            ++r.createdGoods;
        }
        l.Post();
        ++r.importedLines;
    }
    // Rows posted through a second cursor have no calculated values yet (line
    // values, the goods' stock on hand): the grids show them computed.
    dm.cdsNotyM.RecalcAll();
    if (r.createdGoods > 0) dm.cdsKontaM.RecalcAll();
    ComputeDocumentTotals();
    r.outcome = Outcome::Imported;
    return r;
}

}  // namespace qz::warehouse
