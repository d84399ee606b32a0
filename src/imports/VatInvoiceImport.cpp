#include "imports/VatInvoiceImport.h"

#include <cmath>
#include <exception>
#include <unordered_set>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/DocumentList.h"
#include "core/Numbering.h"
#include "core/RangeDialogs.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Table.h"
#include "platform/os/Grosze.h"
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

namespace {

// Documents written together: the rows wait in the working datasets and reach the
// tables in one unit, so 1,000 invoices cost a few commits rather than five each.
// A batch never holds half a document.
constexpr std::size_t kBatchDocuments = 250;

// The working context's counters that a document takes.
struct Counters {
    int documentCount, nextLp, nextRegister, lastEntry;
};
Counters SaveCounters(const qz::core::WorkingContext& c) {
    return {c.DocumentCount, c.NextDocumentLp, c.NextRegisterNumber, c.LastEntryId};
}
void RestoreCounters(qz::core::WorkingContext& c, const Counters& k) {
    c.DocumentCount = k.documentCount;
    c.NextDocumentLp = k.nextLp;
    c.NextRegisterNumber = k.nextRegister;
    c.LastEntryId = k.lastEntry;
}

// A ticked row the checks and the operator let through, with its number.
struct Planned {
    const VatInvoiceRow* row;
    VatPlacement place;
    bool moved;
    std::string issue;
    std::string number;
    std::string date;   // the booking date (DATAD) it is written with
    bool link = false;  // an invoice record was added with the document
};

// The values of a dataset's field over its current view, compared without regard
// to case (as a case-insensitive Locate compares them), for a look-up per row
// that does not walk the whole register again.
std::unordered_set<std::string> FoldedValues(ClientDataSet& ds, const char* field) {
    std::unordered_set<std::string> values;
    for (ds.First(); !ds.Eof(); ds.Next()) values.insert(qz::os::FoldCase(ds.FieldByName(field).AsString()));
    return values;
}

class BatchWriter {
public:
    BatchWriter(VatImportData& d, qz::core::WorkingContext& c, VatImportResult& out, const VatImportPorts& ports)
        : d_(d), c_(c), out_(out), ports_(ports), group_(c.DocumentGroupCode),
          monthly_(qz::core::NumberingModeOf(c.MonthlyRegisterNumbering) ==
                   qz::core::NumberingMode::PerRegisterMonth),
          yearFolder_(qz::core::CountersYearFolder(c)) {}

    // Reads the numbers the register and the invoice records already hold.
    void ReadNumbers() {
        numbers_ = FoldedValues(d_.reg, "DOWOD");
        linked_ = FoldedValues(d_.invoices, "Dowod");
    }
    // True when the register holds the number (in any letter case).
    bool Taken(const std::string& number) const { return numbers_.count(qz::os::FoldCase(number)) > 0; }

    bool Empty() const { return batch_.empty(); }
    bool Monthly() const { return monthly_; }
    const std::string& YearFolder() const { return yearFolder_; }
    Counters BeforeTake() const { return beforeTake_; }

    // Sets the context for the document and takes its number. Under numbering per
    // register and month the stored counter lags behind a batch not yet written,
    // so within a batch the number goes on from the last one taken.
    std::string TakeNumber(Planned& p) {
        beforeTake_ = SaveCounters(c_);
        if (batch_.empty()) atStart_ = beforeTake_;
        c_.CurrentContractorSymbol = p.row->symbolKl;
        c_.DocumentDate = p.moved ? MovedDocumentDate(p.issue, c_) : p.issue;
        if (monthly_ && !batch_.empty()) {
            qz::core::RaiseDocumentCounters(c_);
            ++c_.NextRegisterNumber;
            c_.DialogText = std::to_string(c_.NextRegisterNumber);
            p.number = qz::core::BuildDocumentNumber(group_, c_.CurrentMonthText, qz::core::NumberingMode::PerRegisterMonth,
                                                     c_.DialogText, VatImportSuffix(group_));
        } else {
            p.number = qz::core::TakeNextDocumentNumber(c_, group_, VatImportSuffix(group_));
        }
        c_.CurrentDocumentNumber = p.number;
        p.date = c_.DocumentDate;
        return p.number;
    }

    // True when the month counter has reached its limit: the next number must be
    // taken from the stored counter, which says so.
    bool AtCounterLimit() const { return monthly_ && c_.NextRegisterNumber >= qz::core::MonthCounterLimit; }

    // The document's rows go into the working datasets; the batch is written when full.
    bool Add(Planned p) {
        const std::size_t mark = appended_.size();
        try {
            p.link = Append(p);
        } catch (const std::exception& e) {
            // The rows of this document go; those before it are written.
            TakeBack(std::vector<Appended>(appended_.begin() + static_cast<std::ptrdiff_t>(mark), appended_.end()));
            appended_.resize(mark);
            numbers_.erase(qz::os::FoldCase(p.number));
            RestoreCounters(c_, beforeTake_);
            if (Flush()) Failed(e.what(), p.number);
            return false;
        }
        batch_.push_back(p);
        return batch_.size() < kBatchDocuments || Flush();
    }

    // Writes the waiting documents. When a batch of several fails, its documents
    // are written again one at a time, so those before the failing one stay and
    // the failing one is reported by its number. False after a failure.
    bool Flush() {
        if (batch_.empty()) return true;
        std::vector<Planned> docs = std::move(batch_);
        std::vector<Appended> rows = std::move(appended_);
        batch_.clear();
        appended_.clear();
        try {
            Write(docs);
        } catch (const std::exception& e) {
            TakeBack(rows);
            RestoreCounters(c_, atStart_);
            for (const Planned& p : docs) {
                numbers_.erase(qz::os::FoldCase(p.number));
                if (p.link) linked_.erase(qz::os::FoldCase(p.number));
            }
            if (docs.size() > 1) {
                for (Planned& p : docs) {
                    TakeNumber(p);
                    if (!Add(p) || !Flush()) return false;
                }
                return true;
            }
            Failed(e.what(), docs.front().number);
            return false;
        }
        for (const Planned& p : docs) {
            ++out_.imported;
            out_.numbers.push_back(p.number);
            // The year's last document, as the year list names it when the year is
            // saved: a written document takes the place when it is the latest. Only
            // now, so that a batch taken back never leaves the place naming it.
            qz::core::RaiseLastDocument(c_, p.number, p.date);
        }
        return true;
    }

private:
    void Failed(const std::string& error, const std::string& number) {
        if (ports_.warn)
            ports_.warn("Uwaga !", error + "\r\rProblem podczas zapisu dokumentu : " + number +
                                       "\rDokumenty zapisane wcześniej pozostają, pozycja pozostaje na liście.");
        out_.failed = true;
    }

    // True when an invoice record was added.
    bool Append(const Planned& p) {
        const VatInvoiceRow& row = *p.row;
        const std::string& number = p.number;
        c_.EntryLineCounter = 1;
        ++c_.LastEntryId;
        d_.reg.Append();
        d_.reg.FieldByName("NRLP").SetValue(Value(std::int64_t(c_.NextDocumentLp)));
        d_.reg.FieldByName("DOWOD").SetAsString(number);
        d_.reg.FieldByName("DATAD").SetAsString(c_.DocumentDate);
        d_.reg.FieldByName("SUMAD").SetAsFloat(0);
        d_.reg.FieldByName("TEKST").SetAsString(
            qz::os::LeftChars(row.nazwa1, static_cast<std::size_t>(d_.reg.FieldByName("TEKST").Size())));
        d_.reg.FieldByName("DATAR").SetAsString(p.moved ? c_.DocumentDate : row.dataRozlVat);
        d_.reg.FieldByName("DATAZ").SetAsString(p.moved ? c_.DocumentDate : row.terminPlatn);
        d_.reg.FieldByName("DFAKTZ").SetAsString(row.faktura);
        d_.reg.FieldByName("DYSP").SetAsString(c_.OperatorCode);
        d_.reg.FieldByName("DSYMBOLKL").SetAsString(row.symbolKl);
        if (p.place.kind == VatPlacement::Kind::Exempt) {
            d_.reg.FieldByName("D1NETTOZW").SetAsFloat(p.place.net);
        } else {
            d_.reg.FieldByName(kNetFields[p.place.column]).SetAsFloat(p.place.net);
            d_.reg.FieldByName(kVatFields[p.place.column]).SetAsFloat(p.place.vat);
        }
        d_.reg.FieldByName("DSTRANSPOZ").SetAsString(group_ == 10 ? "000" : "");
        d_.reg.FieldByName("DZTYP").SetAsString(group_ == 10 ? "" : "2");
        d_.reg.FieldByName("NRLPDATA").SetValue(Value(std::int64_t(c_.DocumentCount)));
        d_.reg.FieldByName("KSIEGN").SetAsInteger(0);
        d_.reg.FieldByName("TRANSR").SetAsInteger(0);
        d_.reg.Post();
        appended_.push_back({&d_.reg, d_.reg.GetBookmark()});
        const std::string folded = qz::os::FoldCase(number);
        numbers_.insert(folded);

        const bool link = !row.faktura.empty() && linked_.insert(folded).second;
        if (link) {
            d_.invoices.Append();
            d_.invoices.FieldByName("Dowod").SetAsString(number);
            d_.invoices.FieldByName("DataD").SetAsString(c_.DocumentDate);
            d_.invoices.FieldByName("Symbolkl").SetAsString(row.symbolKl);
            d_.invoices.FieldByName("Faktura").SetAsString(row.faktura);
            d_.invoices.Post();
            appended_.push_back({&d_.invoices, d_.invoices.GetBookmark()});
        }

        d_.entries.Append();
        d_.entries.FieldByName("IDNOTY").SetValue(Value(std::int64_t(c_.LastEntryId)));
        d_.entries.FieldByName("DOWOD").SetAsString(number);
        d_.entries.FieldByName("DATA").SetAsString(c_.DocumentDate);
        d_.entries.FieldByName("LP").SetAsInteger(1);
        d_.entries.FieldByName("KONTO1").SetAsString("");
        d_.entries.FieldByName("KONTO2").SetAsString("");
        d_.entries.FieldByName("KWOTA").SetAsFloat(0);
        d_.entries.FieldByName("OPIS").SetAsString("");
        d_.entries.Post();
        appended_.push_back({&d_.entries, d_.entries.GetBookmark()});
        return link;
    }

    // One unit of the year's write journal: the headers, invoice records and
    // entries of the documents, the month counter and the removal of their rows
    // from the list. A failure or a stop at any moment, also between two tables'
    // commits, leaves all of it or none (an interrupted unit is put back when the
    // year is opened next).
    void Write(const std::vector<Planned>& docs) {
        for (ClientDataSet* ds : {&d_.reg, &d_.entries, &d_.invoices})
            if (ds->ChangeCount() > 0 && (!ds->Table() || !ds->Table()->Active()))
                throw qz::db::DbError("Missing data provider");
        Table counterTable;
        ClientDataSet counters("NrRejMc");
        try {
            qz::data::SaveUnit unit(yearFolder_);
            // Changes waiting from elsewhere were written before the first batch:
            // what a failed batch leaves waiting is the import's own, taken back or
            // written again here, with nothing to tell.
            unit.WithoutNotice();
            for (ClientDataSet* ds : {&d_.reg, &d_.entries, &d_.invoices}) unit.Add(*ds);
            if (monthly_) {
                counterTable.Open(yearFolder_, qz::core::files::MonthCounters);
                counters.SetTable(&counterTable);
                counters.Open();
                if (counters.Locate("GrDow", {Value(std::int64_t(group_))})) {
                    char field[8];
                    std::snprintf(field, sizeof field, "GrDow%02d", c_.CurrentMonth);
                    if (counters.FieldByName(field).AsInteger() < c_.NextRegisterNumber) {
                        counters.Edit();
                        counters.FieldByName(field).SetAsInteger(c_.NextRegisterNumber);
                        counters.Post();
                    }
                }
                unit.Add(counters);
            }
            if (OpenList()) {
                for (const Planned& p : docs)
                    if (list_.FindKey({Value(std::int64_t(p.row->id))})) list_.Delete();
                unit.Add(list_);
            }
            const qz::data::SaveUnit::Outcome o = unit.Save();
            if (!o.ok) throw qz::db::DbError(o.error);
        } catch (...) {
            // The list's rows stay listed.
            if (list_.Active()) list_.CancelUpdates();
            throw;
        }
    }

    // A working copy of the list, read at the first batch: the rows of each
    // batch's documents leave it in the batch's unit.
    bool OpenList() {
        if (list_.Active()) return true;
        if (!Table::Exists(c_.CompanyDataPath, kVatListFile)) return false;
        listTable_.Open(c_.CompanyDataPath, kVatListFile);
        list_.SetTable(&listTable_);
        list_.Open();
        list_.SetIndexFieldNames("ID");
        return true;
    }

    VatImportData& d_;
    qz::core::WorkingContext& c_;
    VatImportResult& out_;
    const VatImportPorts& ports_;
    const int group_;
    const bool monthly_;
    const std::string yearFolder_;
    std::vector<Planned> batch_;
    std::vector<Appended> appended_;
    std::unordered_set<std::string> numbers_, linked_;  // folded
    Counters atStart_{}, beforeTake_{};
    Table listTable_;
    ClientDataSet list_{"Imp1020"};
};

bool IsDateOrEmpty(const std::string& d) { return d.empty() || IsCalendarDate(d); }

}  // namespace

VatImportResult ImportVatInvoices(VatImportData& d, qz::core::WorkingContext& c,
                                  const std::vector<VatInvoiceRow>& rows, const VatImportPorts& ports) {
    VatImportResult out;
    auto warn = [&](const std::string& cap, const std::string& text) {
        if (ports.warn) ports.warn(cap, text);
    };
    const int group = c.DocumentGroupCode;
    BatchWriter writer(d, c, out, ports);
    const auto rates = ReadVatRates(writer.YearFolder(), c.CurrentYearText);

    // Changes waiting from elsewhere are written first, all together as one unit,
    // so that the writes below hold the imported documents alone.
    if ((d.reg.ChangeCount() > 0 || d.entries.ChangeCount() > 0 || d.invoices.ChangeCount() > 0) &&
        !qz::core::ApplyUnitAndReport({&d.reg, &d.entries, &d.invoices})) {
        out.failed = true;
        return out;
    }

    d.reg.SetFiltered(false);
    d.reg.SetIndexFieldNames("DOWOD");
    writer.ReadNumbers();
    std::vector<std::string> grossOnly, badDates, fractions;

    for (const auto& row : rows) {
        if (row.wyb != 1) continue;
        // A list read before fractions of a grosz were refused may hold one: the
        // register would hold it rounded, an amount the file never gave.
        if (!qz::os::WithinGrosze(row.netto) || !qz::os::WithinGrosze(row.vat) || !qz::os::WithinGrosze(row.brutto)) {
            fractions.push_back(row.faktura + "  " + row.symbolKl + "  " + qz::os::FormatAmountAllDecimals(row.netto) +
                                " / " + qz::os::FormatAmountAllDecimals(row.vat) + " / " +
                                qz::os::FormatAmountAllDecimals(row.brutto));
            continue;
        }
        Planned p{&row, PlaceVatAmounts(row.netto, row.vat, row.brutto, rates), false, IssueDateOf(row.dataWyst),
                  {}, {}};
        if (p.place.kind == VatPlacement::Kind::GrossOnly) {
            grossOnly.push_back(row.faktura + "  " + row.symbolKl);
            continue;
        }
        // A date that names no day would put the document in no period.
        if (!IsCalendarDate(p.issue) || !IsDateOrEmpty(row.dataRozlVat) || !IsDateOrEmpty(row.terminPlatn)) {
            badDates.push_back(row.faktura + "  " + row.symbolKl + "  " + row.dataWyst + " / " + row.dataRozlVat +
                               " / " + row.terminPlatn);
            continue;
        }
        p.moved = !InWorkingMonth(p.issue, c);
        // The documents before a question or a warning are written first.
        if (p.moved) {
            if (!writer.Flush()) break;
            if (!(ports.ask && ports.ask("Uwaga różne daty !", MonthQuestion(c, p.issue)))) continue;
        }
        if (writer.AtCounterLimit() && !writer.Flush()) break;

        writer.TakeNumber(p);
        bool taken = writer.Taken(p.number);
        if (taken && !writer.Empty()) {
            // The documents waiting are written before the warning, and the
            // number is taken again from the stored counters.
            RestoreCounters(c, writer.BeforeTake());
            if (!writer.Flush()) break;
            writer.TakeNumber(p);
            taken = writer.Taken(p.number);
        }
        if (taken) {
            // The number is taken: the journal number goes back, the document
            // number stays used, so the next row is given the next free one.
            qz::core::GiveBackDuplicateCount(c);
            if (writer.Monthly()) {
                try {
                    qz::core::StoreMonthCounter(writer.YearFolder(), group, c.CurrentMonth, c.NextRegisterNumber);
                } catch (const std::exception& e) {
                    // The counter stays behind the used number: the operator is told.
                    warn("Uwaga !", std::string("Nie zapisano licznika dokumentów w zbiorze ") +
                                        qz::core::files::MonthCounters + ":\r- " + e.what());
                }
            }
            warn("UWAGA !", "Podany symbol dokumentu <" + p.number + "> już istnieje.\rWprowadź inny numer dokumentu. ");
            continue;
        }
        if (!writer.Add(p)) break;
    }
    if (!out.failed) writer.Flush();

    // The rows left listed, one warning for each reason.
    auto leftListed = [&](const std::vector<std::string>& rows, const std::string& head, const std::string& tail) {
        if (rows.empty()) return;
        std::string text = head + " nie zostały zaimportowane :\r";
        for (const auto& r : rows) text += "\r" + r;
        warn("Uwaga !", text + "\r\r" + tail);
    };
    leftListed(grossOnly, "Pozycje z samą kwotą brutto (bez netto i VAT)",
               "Wprowadź te dokumenty ręcznie lub popraw plik *.CSV.");
    leftListed(badDates, "Pozycje z niepoprawną datą (wystawienia / rozliczenia VAT / terminu płatności)",
               "Popraw daty w pliku *.CSV i wczytaj go ponownie.");
    leftListed(fractions, "Pozycje z kwotą o więcej niż dwóch cyfrach po przecinku (netto / VAT / brutto)",
               "Księgi przyjmują kwoty w pełnych groszach: popraw plik *.CSV i wczytaj go ponownie.");
    qz::core::FilterDocumentsToMonth(d.reg, c);
    return out;
}

}  // namespace qz::imports
