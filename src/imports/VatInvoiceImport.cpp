#include "imports/VatInvoiceImport.h"

#include <cmath>
#include <exception>

#include "core/DataModule.h"
#include "core/DocumentList.h"
#include "core/Numbering.h"
#include "core/RangeDialogs.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"

namespace qz::imports {

using qz::data::ClientDataSet;
using qz::db::Table;
using qz::db::Value;

namespace {

constexpr double kTolerance = 0.001;

double Grosze(double x) { return qz::core::RoundAmount(-2, x); }

std::string Chars(const std::string& s, std::size_t from1, std::size_t n) {
    return from1 - 1 < s.size() ? s.substr(from1 - 1, n) : std::string();
}

const char* const kNetFields[4] = {"D1NETTO22", "D1NETTO07", "D1NETTO05", "D1NETTO03"};
const char* const kVatFields[4] = {"D1VAT22", "D1VAT07", "D1VAT05", "D1VAT03"};

// A row appended to a working dataset during one document's write.
struct Appended {
    ClientDataSet* ds;
    qz::data::Bookmark mark;
};

// Takes back the rows of a document whose write failed: a row still waiting in
// the change log leaves it, a row the dataset counts as written (its table
// rolled back since) leaves the dataset without a change of its own.
void TakeBack(const std::vector<Appended>& rows) {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        try {
            if (!it->ds->BookmarkValid(it->mark)) continue;
            it->ds->GotoBookmark(it->mark);
            if (it->ds->GetUpdateStatus() == qz::data::UpdateStatus::Inserted) {
                it->ds->Delete();
            } else {
                const bool log = it->ds->LogChanges();
                it->ds->SetLogChanges(false);
                it->ds->Delete();
                it->ds->SetLogChanges(log);
            }
        } catch (const std::exception&) {
        }
    }
}

void RollbackAll(const std::vector<Table*>& tables) {
    for (Table* t : tables) {
        try {
            if (t->InTransaction()) t->Rollback();
        } catch (const std::exception&) {
        }
    }
}

std::string MonthQuestion(const qz::core::WorkingContext& c, const std::string& date) {
    const std::string month = qz::core::MonthName(c.CurrentMonth);
    return "Wybrany okres rozliczeniowy : " + c.CurrentYearText + " r. " + month + "\r\rData importowanej transakcji : " +
           date + "\r\rCzy sklonować importowane zapisy, zmieniając daty \rzgodne z miesiącem rozliczeniowym ?\r\r" +
           "Tak- Klonuj zapisy do bieżącego miesiąca : " + month + "\rNie- Anuluj i wczytaj następną pozycję do importu";
}

}  // namespace

std::string VatImportSuffix(int group) { return group == 10 ? "-SPX" : "-ZVX"; }

std::optional<std::array<double, 4>> ReadVatRates(const std::string& yearFolder, const std::string& yearText) {
    try {
        if (!Table::Exists(yearFolder, qz::core::files::YearParams)) return std::nullopt;
        Table t;
        t.Open(yearFolder, qz::core::files::YearParams);
        if (!t.Locate("ROK", {Value(yearText)})) return std::nullopt;
        return std::array<double, 4>{t.FieldByName("STVAT22").AsDouble(), t.FieldByName("STVAT07").AsDouble(),
                                     t.FieldByName("STVAT05").AsDouble(), t.FieldByName("STVAT03").AsDouble()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

VatPlacement PlaceVatAmounts(double net, double vat, double gross, const std::optional<std::array<double, 4>>& rates) {
    VatPlacement p;
    p.net = Grosze(net);
    const bool hasNet = std::fabs(net) > kTolerance, hasVat = std::fabs(vat) > kTolerance,
               hasGross = std::fabs(gross) > kTolerance;
    if (!hasNet && !hasVat && hasGross) {
        p.kind = VatPlacement::Kind::GrossOnly;
        return p;
    }
    double found = 0;
    if (hasVat)
        found = Grosze(vat);
    else if (hasNet && hasGross)
        found = Grosze(gross - net);
    if (std::fabs(found) <= kTolerance) {
        p.kind = VatPlacement::Kind::Exempt;
        return p;
    }
    p.kind = VatPlacement::Kind::Rate;
    p.vat = found;
    p.column = 0;
    if (rates) {
        for (int i = 0; i < 4; ++i) {
            const double rate = (*rates)[static_cast<std::size_t>(i)];
            if (rate <= 0) continue;
            if (std::fabs(Grosze(p.net * rate / 100.0) - found) <= 0.01 + 1e-9) {
                p.column = i;
                break;
            }
        }
    }
    return p;
}

std::string IssueDateOf(const std::string& d) {
    if (d.size() >= 5 && d[4] >= '0' && d[4] <= '9') return Chars(d, 7, 4) + "-" + Chars(d, 4, 2) + "-" + Chars(d, 1, 2);
    return d;
}

bool InWorkingMonth(const std::string& issueDate, const qz::core::WorkingContext& c) {
    return Chars(issueDate, 6, 2) == c.CurrentMonthText && Chars(issueDate, 1, 4) == c.CurrentYearText;
}

std::string MovedDocumentDate(const std::string& issueDate, qz::core::WorkingContext& c) {
    qz::core::SetLastDayOfMonth(c.CurrentMonth, std::atoi(c.CurrentYearText.c_str()));
    std::string day = Chars(issueDate, 9, 2);
    if (day > c.LastDayOfMonth) day = c.LastDayOfMonth;
    return c.CurrentYearText + "-" + c.CurrentMonthText + "-" + day;
}

VatImportData VatImportData::Of(qz::core::TDM& dm) { return {dm.cdsNotyRejT, dm.cdsNotyT, dm.cdsFakt_kontrahT}; }

VatImportResult ImportVatInvoices(VatImportData& d, qz::core::WorkingContext& c,
                                  const std::vector<VatInvoiceRow>& rows, const VatImportPorts& ports) {
    VatImportResult out;
    auto warn = [&](const std::string& cap, const std::string& text) {
        if (ports.warn) ports.warn(cap, text);
    };
    const int group = c.DocumentGroupCode;
    const bool monthly = qz::core::NumberingModeOf(c.MonthlyRegisterNumbering) == qz::core::NumberingMode::PerRegisterMonth;
    const std::string yearFolder = qz::core::CountersYearFolder(c);
    const auto rates = ReadVatRates(yearFolder, c.CurrentYearText);

    // Changes waiting from elsewhere are written first, so that each document's
    // write below holds that document alone.
    for (auto [ds, file] : {std::pair{&d.reg, qz::core::files::Register}, std::pair{&d.entries, qz::core::files::Entries},
                            std::pair{&d.invoices, qz::core::files::InvoiceLinks}}) {
        if (ds->ChangeCount() > 0 && !qz::core::ApplyAndReport(*ds, file)) {
            out.failed = true;
            return out;
        }
    }

    d.reg.SetFiltered(false);
    d.reg.SetIndexFieldNames("DOWOD");
    std::vector<std::string> grossOnly;
    const qz::data::LocateOptions noCase{true, false};

    for (const auto& row : rows) {
        if (row.wyb != 1) continue;
        const VatPlacement place = PlaceVatAmounts(row.netto, row.vat, row.brutto, rates);
        if (place.kind == VatPlacement::Kind::GrossOnly) {
            grossOnly.push_back(row.faktura + "  " + row.symbolKl);
            continue;
        }
        const std::string issue = IssueDateOf(row.dataWyst);
        const bool moved = !InWorkingMonth(issue, c);
        if (moved && !(ports.ask && ports.ask("Uwaga różne daty !", MonthQuestion(c, issue)))) continue;

        c.CurrentContractorSymbol = row.symbolKl;
        c.DocumentDate = moved ? MovedDocumentDate(issue, c) : issue;
        const std::string number = qz::core::TakeNextDocumentNumber(c, group, VatImportSuffix(group));
        c.CurrentDocumentNumber = number;

        if (d.reg.Locate("DOWOD", {Value(number)}, noCase)) {
            // The number is taken: the journal number goes back, the document
            // number stays used, so the next row is given the next free one.
            qz::core::GiveBackDuplicateCount(c);
            if (monthly) {
                try {
                    qz::core::StoreMonthCounter(yearFolder, group, c.CurrentMonth, c.NextRegisterNumber);
                } catch (const std::exception&) {
                }
            }
            warn("UWAGA !", "Podany symbol dokumentu <" + number + "> już istnieje.\rWprowadź inny numer dokumentu. ");
            continue;
        }

        std::vector<Appended> appended;
        std::vector<Table*> tables;
        Table counters, list;
        c.EntryLineCounter = 1;
        ++c.LastEntryId;
        try {
            d.reg.Append();
            d.reg.FieldByName("NRLP").SetValue(Value(std::int64_t(c.NextDocumentLp)));
            d.reg.FieldByName("DOWOD").SetAsString(number);
            d.reg.FieldByName("DATAD").SetAsString(c.DocumentDate);
            d.reg.FieldByName("SUMAD").SetAsFloat(0);
            d.reg.FieldByName("TEKST").SetAsString(qz::os::LeftChars(row.nazwa1, static_cast<std::size_t>(d.reg.FieldByName("TEKST").Size())));
            d.reg.FieldByName("DATAR").SetAsString(moved ? c.DocumentDate : row.dataRozlVat);
            d.reg.FieldByName("DATAZ").SetAsString(moved ? c.DocumentDate : row.terminPlatn);
            d.reg.FieldByName("DFAKTZ").SetAsString(row.faktura);
            d.reg.FieldByName("DYSP").SetAsString(c.OperatorCode);
            d.reg.FieldByName("DSYMBOLKL").SetAsString(row.symbolKl);
            if (place.kind == VatPlacement::Kind::Exempt) {
                d.reg.FieldByName("D1NETTOZW").SetAsFloat(place.net);
            } else {
                d.reg.FieldByName(kNetFields[place.column]).SetAsFloat(place.net);
                d.reg.FieldByName(kVatFields[place.column]).SetAsFloat(place.vat);
            }
            d.reg.FieldByName("DSTRANSPOZ").SetAsString(group == 10 ? "000" : "");
            d.reg.FieldByName("DZTYP").SetAsString(group == 10 ? "" : "2");
            d.reg.FieldByName("NRLPDATA").SetValue(Value(std::int64_t(c.DocumentCount)));
            d.reg.FieldByName("KSIEGN").SetAsInteger(0);
            d.reg.FieldByName("TRANSR").SetAsInteger(0);
            d.reg.Post();
            appended.push_back({&d.reg, d.reg.GetBookmark()});

            const bool link = !row.faktura.empty() && !d.invoices.Locate("Dowod", {Value(number)}, noCase);
            if (link) {
                d.invoices.Append();
                d.invoices.FieldByName("Dowod").SetAsString(number);
                d.invoices.FieldByName("DataD").SetAsString(c.DocumentDate);
                d.invoices.FieldByName("Symbolkl").SetAsString(row.symbolKl);
                d.invoices.FieldByName("Faktura").SetAsString(row.faktura);
                d.invoices.Post();
                appended.push_back({&d.invoices, d.invoices.GetBookmark()});
            }

            d.entries.Append();
            d.entries.FieldByName("IDNOTY").SetValue(Value(std::int64_t(c.LastEntryId)));
            d.entries.FieldByName("DOWOD").SetAsString(number);
            d.entries.FieldByName("DATA").SetAsString(c.DocumentDate);
            d.entries.FieldByName("LP").SetAsInteger(1);
            d.entries.FieldByName("KONTO1").SetAsString("");
            d.entries.FieldByName("KONTO2").SetAsString("");
            d.entries.FieldByName("KWOTA").SetAsFloat(0);
            d.entries.FieldByName("OPIS").SetAsString("");
            d.entries.Post();
            appended.push_back({&d.entries, d.entries.GetBookmark()});

            // One unit: header, invoice record, entry, month counter and the list row.
            std::vector<ClientDataSet*> sets{&d.reg, &d.entries};
            if (link) sets.push_back(&d.invoices);
            for (ClientDataSet* ds : sets) {
                if (!ds->Table()) throw qz::db::DbError("Missing data provider");
                ds->Table()->StartTransaction();
                tables.push_back(ds->Table());
            }
            if (monthly) {
                counters.Open(yearFolder, qz::core::files::MonthCounters);
                counters.StartTransaction();
                tables.push_back(&counters);
                if (counters.Locate("GrDow", {Value(std::int64_t(group))})) {
                    char field[8];
                    std::snprintf(field, sizeof field, "GrDow%02d", c.CurrentMonth);
                    if (counters.FieldByName(field).AsInt() < c.NextRegisterNumber) {
                        counters.Edit();
                        counters.SetField(field, Value(std::int64_t(c.NextRegisterNumber)));
                        counters.Post();
                    }
                }
            }
            if (Table::Exists(c.CompanyDataPath, kVatListFile)) {
                list.Open(c.CompanyDataPath, kVatListFile);
                list.StartTransaction();
                tables.push_back(&list);
                if (list.FindKey({Value(row.id)})) list.Delete();
            }
            for (ClientDataSet* ds : sets) {
                const auto r = ds->ApplyUpdates(0);
                if (!r.Ok()) throw qz::db::DbError(r.errors.empty() ? "" : r.errors.front().message);
            }
            for (Table* t : tables) t->Commit();
        } catch (const std::exception& e) {
            RollbackAll(tables);
            TakeBack(appended);
            // Nothing of the document was written: its numbers are free again.
            --c.DocumentCount;
            --c.NextDocumentLp;
            if (monthly) --c.NextRegisterNumber;
            --c.LastEntryId;
            warn("Uwaga !", std::string(e.what()) + "\r\rProblem podczas zapisu dokumentu : " + number +
                                "\rDokumenty zapisane wcześniej pozostają, pozycja pozostaje na liście.");
            out.failed = true;
            break;
        }
        ++out.imported;
        out.numbers.push_back(number);
    }

    if (!grossOnly.empty()) {
        std::string text = "Pozycje z samą kwotą brutto (bez netto i VAT) nie zostały zaimportowane :\r";
        for (const auto& g : grossOnly) text += "\r" + g;
        text += "\r\rWprowadź te dokumenty ręcznie lub popraw plik *.CSV.";
        warn("Uwaga !", text);
    }
    qz::core::FilterDocumentsToMonth(d.reg, c);
    return out;
}

}  // namespace qz::imports
