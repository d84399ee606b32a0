/*
 * Drives the document register list: it builds the month and group filters, matches rows against
 * the quick search, picks row and cell colours, flips the posted mark KSIEGN and exports posted
 * documents to CSV. The tab strip and the group combo share the state kept in DocumentListFilters,
 * and both end in one filter text on the register dataset. The toggles go through one helper that
 * posts to the dataset; writing to the table is a separate step. The export gathers its lines
 * first, then writes the file and offers to open it. It relies on the entries dataset following
 * the register's current record.
 */
#include "core/DocumentList.h"
#include "core/DataModule.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <variant>

#include "core/SharedProcedures.h"
#include "platform/export/GridExport.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/os/TextFile.h"
#include "platform/ui/DialogPort.h"
#include "platform/os/NumberText.h"

namespace qz::core {

using qz::data::ClientDataSet;
using qz::db::Value;

// --- Filters -------------------------------------------------------------------------------

std::string QuotedPattern(std::string_view text) {
    // A quote inside the text is doubled so that it cannot end the literal early: a'b becomes
    // 'a''b'.
    std::string out = "'";
    for (char ch : text) {
        out += ch;
        if (ch == '\'') out += '\'';
    }
    return out + "'";
}

std::string MonthFilterText(std::string_view yearText, std::string_view monthText) {
    // Year 2024 and month 05 give [DATAD] = '2024-05*', the star standing for the day.
    return "[DATAD] = " + QuotedPattern(std::string(yearText) + "-" + std::string(monthText) + "*");
}

std::string GroupFilterText(std::string_view yearText, std::string_view tabCaption, std::string_view group) {
    const std::string groupPart = "[DOWOD] = " + QuotedPattern(std::string(group) + "*");
    // With no month chosen the date condition is left out; the caption "*" must not reach it as if
    // it were a month. Otherwise the two are joined: 2024, "05" and "10" give [DATAD] = '2024-05*'
    // and [DOWOD] = '10*'.
    if (tabCaption.empty() || tabCaption == "*") return groupPart;
    return MonthFilterText(yearText, tabCaption) + " and " + groupPart;
}

void FilterDocumentsToMonth(ClientDataSet& reg, const WorkingContext& c) {
    if (!reg.Active()) return;
    reg.SetFilter(MonthFilterText(c.CurrentYearText, c.CurrentMonthText));
    reg.SetFiltered(true);
    // The index is set when another order is in force, and before Last(), so that the cursor lands
    // on the final row of this order within the month.
    if (!qz::os::EqualNoCase(reg.IndexFieldNames(), "Nrlpdata")) reg.SetIndexFieldNames("Nrlpdata");
    reg.Last();
    // Controls a caller had disabled come back on after the filter, order and position are
    // settled.
    if (reg.ControlsDisabled()) reg.EnableControls();
}

// The position in this array is the tab number: 0 stands for all months, 1 to 12 for the month.
// The range check in MonthTabChanged depends on these 13 items.
const std::array<const char*, 13> MonthTabCaptions = {"*",  "01", "02", "03", "04", "05", "06",
                                                      "07", "08", "09", "10", "11", "12"};

// GroupItemChanged cuts the first two characters of an item as the group for the filter, so each
// item after the first must begin with its two digits. Item 0 means no group.
const std::array<const char*, 20> DocumentGroupItems = {
    " *  <Wszystkie grupy dowodów>",
    "00-  Bilans otwarcia",
    "10-  SPRZEDAŻ VAT",
    "11-  F-ry- Korekta faktury z grupy 10",
    "12-  F-ry- Faktury marża",
    "13-  F-ry- Odwr.obciąż.-Podatnikiem nab.tow.",
    "14-  WDT,WNT,DPK,DPKa-do VAT-UE",
    "15-  Kor.sprz.gr.10 -Do zał.VAT-7 ZD-złe długi",
    "20-  ZAKUPY VAT ",
    "21-  Korekta rejestru - Zakupy VAT ",
    "22- 50% VAT  Paliwo i inne - sam.osob.",
    "23-  ZAK.VAT-wyl.współ.- OPOD. i ZW.",
    "25-  ZAKUPY ŚRODKÓW TRWAŁYCH VAT ",
    "26-  ZAK.ŚR.TRW.50% VAT-sam.osobowy",
    "27-  ZAK.ŚR.TRW.-wyl.współ.-OPOD. i ZW.",
    "30-  Bank",
    "40-  Inne ",
    "60-  Kasa KP / KW",
    "70-  Noty Księgowe ",
    "80- Trans.i rozlicz.NIE wchodzące do rozrach.",
};

void DocumentListFilters::MonthTabChanged(ClientDataSet& reg, WorkingContext& c, int tab) {
    if (tab < 0 || tab > 12) return;
    // The tab is remembered even when the handlers are muted or the dataset is closed, because a
    // later group choice is combined with it.
    monthTab_ = tab;
    if (c.FilterControlsMuted || !reg.Active()) return;
    if (tab == 0) {
        reg.SetFiltered(false);
    } else {
        reg.SetFilter(MonthFilterText(c.CurrentYearText, MonthTabCaptions[tab]));
        reg.SetFiltered(true);
    }
    // The combo goes back to its first item: the panel moves it with the
    // handlers muted, so the month's filter stays.
    groupItem_ = 0;
    reg.Last();
}

void DocumentListFilters::GroupItemChanged(ClientDataSet& reg, WorkingContext& c, int item) {
    if (item < 0 || item >= int(DocumentGroupItems.size())) return;
    // Kept before the muted check, as with the month tab, so that the state follows the combo even
    // when no filter is applied.
    groupItem_ = item;
    if (c.FilterControlsMuted || !reg.Active()) return;
    if (item == 0) {
        reg.SetFiltered(false);
        monthTab_ = 0;  // the strip goes back to "*", moved with the handlers muted
    } else {
        // Item 13 begins "22-" and gives "22"; with tab 3 in year 2024 the filter becomes [DATAD]
        // = '2024-03*' and [DOWOD] = '22*'. The digits are ASCII, so the cut by bytes cannot split
        // a letter.
        const std::string group = std::string(DocumentGroupItems[item]).substr(0, 2);
        reg.SetFilter(GroupFilterText(c.CurrentYearText, MonthTabCaptions[monthTab_], group));
        reg.SetFiltered(true);
    }
    reg.Last();
}

// --- Quick search ----------------------------------------------------------------------------

std::string SearchTextOf(std::string_view input, int caret) {
    // What stands right of the caret is ignored. A negative caret counts as 0 and gives an empty
    // text, which the search treats as matching every row.
    const std::string before = qz::os::LeftChars(input, caret < 0 ? 0 : std::size_t(caret));
    return RemoveSpaces(before);
}

namespace {
constexpr std::array<const char*, 5> kSearchFields = {"DOWOD", "DATAD", "DSYMBOLKL", "DFAKTZ", "TEKST"};

// Changes A-Z alone, independent of the locale; bytes of other letters pass through unchanged.
char LowerAscii(char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; }

// Case-insensitive containment of an ASCII needle (already lower case).
bool ContainsAscii(std::string_view hay, std::string_view needle) {
    // Must come before the subtraction below: the sizes are unsigned, so a needle of 5 in a text
    // of 3 would wrap to a huge last start.
    if (needle.size() > hay.size()) return false;
    const std::size_t last = hay.size() - needle.size();
    // The last start is included: a needle of 3 in a text of 8 is tried at 0 to 5.
    for (std::size_t i = 0; i <= last; ++i) {
        std::size_t k = 0;
        while (k < needle.size() && LowerAscii(hay[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}
}  // namespace

DocumentSearch::DocumentSearch(const ClientDataSet& reg, std::string_view text) : needle_(qz::os::FoldCase(text)) {
    // Read as unsigned char, since with a signed char the test for 0x80 could not succeed. One
    // such byte sends the search to full case folding, which LowerAscii cannot do.
    for (unsigned char ch : needle_)
        if (ch >= 0x80) ascii_ = false;
    // The fields are looked up by name once, here, and then used by index for each row. The
    // dataset given to the match methods must therefore have the same field order as this one.
    for (std::size_t i = 0; i < kSearchFields.size(); ++i) fields_[i] = reg.FieldByName(kSearchFields[i]).Index();
}

bool DocumentSearch::Matches(const ClientDataSet& reg, int recNo) const {
    if (needle_.empty()) return true;
    for (int f : fields_) {
        const Value& v = reg.ValueAt(recNo, f);
        // Nulls, numbers and other values that are not text are passed over; std::get below would
        // throw on them.
        if (!v.IsText()) continue;
        const std::string& hay = std::get<std::string>(v.Raw());
        // An ASCII needle is compared in place, without building a folded copy of the value for
        // each row and field.
        if (ascii_ ? ContainsAscii(hay, needle_) : qz::os::FoldCase(hay).find(needle_) != std::string::npos)
            return true;
    }
    return false;
}

// The same test as Matches, made on the current record instead of a numbered row; a change to the
// rule belongs in both.
bool DocumentSearch::MatchesCurrent(const ClientDataSet& reg) const {
    if (needle_.empty()) return true;
    for (int f : fields_) {
        const Value& v = reg.Fields(f).Value();
        if (!v.IsText()) continue;
        const std::string& hay = std::get<std::string>(v.Raw());
        if (ascii_ ? ContainsAscii(hay, needle_) : qz::os::FoldCase(hay).find(needle_) != std::string::npos)
            return true;
    }
    return false;
}

// --- Look of a row and the status line ---------------------------------------------------------

bool IsUnpostedRow(const Value& ksiegn) {
    // A missing mark does not count as unposted; a numeric 0 is needed.
    if (ksiegn.IsNull()) return false;
    if (ksiegn.IsInt()) return ksiegn.AsInt() == 0;
    if (ksiegn.IsDouble()) return ksiegn.AsDouble() == 0;
    return false;
}

bool IsSumRed(const Value& sumad) {
    if (sumad.IsNull()) return false;
    const double v = sumad.IsDouble() ? sumad.AsDouble() : sumad.IsInt() ? double(sumad.AsInt()) : 0.0;
    // Half a hundredth is the limit: 0.004 and negative sums are red, 0.01 is not. A value that is
    // neither null nor a number was taken as 0 and is red too.
    return v < 0.005;
}

EntryCellColour EntryGridCellColour(std::string_view field, const Value& nrtrans, const Value& cell,
                                    std::string_view receivables, std::string_view payables) {
    if (qz::os::EqualNoCase(field, "CalcKwota")) {
        const double v = cell.IsDouble() ? cell.AsDouble() : cell.IsInt() ? double(cell.AsInt()) : 0.0;
        // Unlike IsSumRed, a null amount is red here.
        return cell.IsNull() || v < 0.005 ? EntryCellColour::Red : EntryCellColour::Normal;
    }
    if (!qz::os::EqualNoCase(field, "KONTO1") && !qz::os::EqualNoCase(field, "KONTO2")) return EntryCellColour::Normal;
    // A settlement number of -1 counts as none, like null. Any other value marks the entry as
    // settled with a number and leaves its accounts uncoloured.
    const bool marked = !nrtrans.IsNull() && !(nrtrans.IsInt() && nrtrans.AsInt() == -1);
    if (marked || cell.IsNull()) return EntryCellColour::Normal;
    const std::string account = cell.AsString();
    auto begins = [&](std::string_view prefix) {
        // An empty prefix would match every account, so it is excluded first. With prefix "201"
        // the account "201-15" is blue, while "20" is too short to match.
        return !prefix.empty() && account.compare(0, prefix.size(), prefix) == 0;
    };
    return begins(receivables) || begins(payables) ? EntryCellColour::Blue : EntryCellColour::Normal;
}

std::array<std::string, 5> StatusLineTexts(const WorkingContext& c, const ClientDataSet& reg, bool shown) {
    // When this is false the labels still appear, with empty texts and a sum of 0, and no field is
    // read.
    const bool document = shown && reg.Active() && !reg.IsEmpty();
    auto text = [&](const char* f) { return document ? reg.FieldByName(f).AsString() : ""; };
    const double sum = document ? reg.FieldByName("SUMAD").AsFloat() : 0.0;
    return {"Firma: " + c.CompanyShortName, "Dow.: " + text("DOWOD"), "Data: " + text("DATAD"),
            "Suma: " + qz::os::FormatAmount(sum, 2, 12), "Opis: " + text("TEKST")};
}

std::string FolderLabelText(const WorkingContext& c, bool searchFocused) {
    std::string s = " " + c.CurrentYearText + "  " + c.CurrentCompanySymbol;
    if (!searchFocused) s += "  " + c.CompanyShortName;
    return s;
}

// --- Post/unpost toggle -------------------------------------------------------------------------

namespace {
bool HasDocument(ClientDataSet& reg) {
    // The order matters: the field is read once the dataset is known to be open and to have a
    // record.
    return reg.Active() && !reg.IsEmpty() && !reg.FieldByName("DOWOD").AsString().empty();
}

// Flips KSIEGN of the current record when the checks allow it; leaves the record
// posted to the dataset. The refusal text differs between the command and the cell.
ToggleOutcome Flip(ClientDataSet& reg, WorkingContext& c, const char* refusedText) {
    if (c.PastPeriodLocked) {
        ShowWarning("UWAGA !", PastPeriodLockedText);
        return ToggleOutcome::Locked;
    }
    if (!HasDocument(reg)) return ToggleOutcome::NoDocument;
    reg.Edit();
    ToggleOutcome out;
    // Unposting has no further condition; the KSIEG mark is checked on the way to posting alone.
    if (reg.FieldByName("KSIEGN").AsInteger() == 1) {
        reg.FieldByName("KSIEGN").SetAsInteger(0);
        out = ToggleOutcome::Unposted;
    } else {
        const std::string mark = reg.FieldByName("KSIEG").AsString();
        if (mark == "-" || mark == "?") {
            ShowWarning("UWAGA !", refusedText);
            out = ToggleOutcome::Refused;
        } else {
            reg.FieldByName("KSIEGN").SetAsInteger(1);
            out = ToggleOutcome::Posted;
        }
    }
    // A refusal also ends here: KSIEGN is unchanged, but the Edit() above must be closed or the
    // record would stay in edit state.
    reg.Post();
    return out;
}
}  // namespace

bool ApplyRegister(ClientDataSet& reg) { return ApplyAndReport(reg, "Rejestrqz.db"); }

ToggleOutcome TogglePosted(ClientDataSet& reg, WorkingContext& c) {
    const ToggleOutcome out = Flip(reg, c, ToggleRefusedText);
    // A refused toggle is applied as well, so changes already waiting in the log are written then.
    // The outcome tells about the flip, not about the write, whose failure ApplyAndReport shows to
    // the operator.
    if (out != ToggleOutcome::Locked && out != ToggleOutcome::NoDocument) ApplyRegister(reg);
    return out;
}

// Changes the dataset alone; the flip waits in its change log until the register is applied.
ToggleOutcome ClickPostedCell(ClientDataSet& reg, WorkingContext& c) { return Flip(reg, c, CellRefusedText); }

ToggleOutcome ForcePosted(ClientDataSet& reg, WorkingContext& c) {
    ToggleOutcome out = TogglePosted(reg, c);
    if (out == ToggleOutcome::Locked || out == ToggleOutcome::NoDocument) return out;
    // Handles a document marked "?". With KSIEGN 0 the first toggle was refused with a warning;
    // the mark now becomes "+" and the second toggle posts it. With KSIEGN 1 the first toggle
    // unposted it and the second posts it again. A "-" mark is left alone, and its refusal is
    // returned.
    if (reg.FieldByName("KSIEG").AsString() == "?") {
        reg.Edit();
        // Set to 0 so that the second toggle takes the posting branch.
        reg.FieldByName("KSIEGN").SetAsInteger(0);
        reg.FieldByName("KSIEG").SetAsString("+");
        reg.Post();
        out = TogglePosted(reg, c);
    }
    return out;
}

// --- CSV export --------------------------------------------------------------------------------------

std::string CsvAmount(double value) {
    // NaN and infinities have no usable text in a CSV column and are written as 0.
    if (!std::isfinite(value)) value = 0;
    if (value == 0) value = 0;  // no "-0"
    std::string s = qz::os::GeneralText(value, 15);
    if (s.find('e') != std::string::npos || s.find('E') != std::string::npos) {
        // Very large or small amounts: fixed notation, trailing zeros dropped.
        s = qz::os::FixedText(value, 15);
        // Zeros are dropped only behind a decimal point; a whole number such as 1000 would
        // otherwise shrink to 1. An amount of 0.000001 ends as "0,000001".
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0') s.pop_back();
            if (!s.empty() && s.back() == '.') s.pop_back();
        }
    }
    for (char& ch : s)
        if (ch == '.') ch = ',';
    return s;
}

namespace {
// Fields are written without quoting, so a ";" left in a text would shift the columns after it.
std::string Clean(const std::string& s) { return RemoveThreeChars(s, "&", "\"", ";"); }

std::string Chars4and5(const std::string& dowod) {
    // Characters 4 and 5 of the number (its month digits); the numbers are ASCII.
    return dowod.size() > 3 ? dowod.substr(3, 2) : std::string();
}
}  // namespace

std::vector<std::string> PostedDocumentsCsvLines(ClientDataSet& reg, ClientDataSet& entries) {
    // The header is returned even for a closed or empty register.
    std::vector<std::string> lines{CsvHeader};
    if (!reg.Active() || reg.IsEmpty()) return lines;
    const qz::data::Bookmark here = reg.GetBookmark();
    // Attached controls stay still during the walk; the handler below turns them on again before
    // passing an exception on.
    reg.DisableControls();
    try {
        for (reg.First(); !reg.Eof(); reg.Next()) {
            auto f = [&](const char* name) -> qz::data::Field& { return reg.FieldByName(name); };
            if (f("KSIEGN").AsInteger() != 1) {
                ShowInformation("Uwaga !", "Niezaksięgowany dowód : " + f("DOWOD").AsString() + "\r" +
                                               "Pozycja nie zostanie uwzględniona w zestawieniu.");
                continue;
            }
            const std::string dowod = f("DOWOD").AsString();
            std::string line;
            line += std::to_string(f("NRLPDATA").AsInteger()) + ";";
            line += dowod + ";";
            line += f("DATAD").AsString() + ";";
            line += Chars4and5(dowod) + ";";
            line += CsvAmount(f("SUMAD").AsFloat()) + ";";
            line += Clean(f("TEKST").AsString()) + ";";
            // Leaves columns 7 to 11 blank for the entry rows. A document fills 1 to 6 and 12 to
            // 17, an entry 7 to 11, and both kinds of row end up with 17 separators. A new column
            // must be added to both.
            line += ";;;;;";
            line += f("DSYMBOLKL").AsString() + ";";
            line += " " + Clean(f("DFAKTZ").AsString()) + ";";
            line += f("DATAR").AsString() + ";";
            line += CsvAmount(f("SUMNETTO").AsFloat()) + ";";
            line += CsvAmount(f("SUMVAT").AsFloat()) + ";";
            line += CsvAmount(f("SUMBRUTTO").AsFloat()) + ";";
            lines.push_back(std::move(line));
            // DOWOD is not compared here: the entries dataset has to be linked as the detail of
            // the register, or each document would list the same rows.
            for (entries.First(); !entries.Eof(); entries.Next()) {
                std::string e = ";;;;;;";
                e += std::to_string(entries.FieldByName("LP").AsInteger()) + ";";
                e += entries.FieldByName("KONTO1").AsString() + ";";
                e += entries.FieldByName("KONTO2").AsString() + ";";
                e += CsvAmount(entries.FieldByName("KWOTA").AsFloat()) + ";";
                e += Clean(entries.FieldByName("OPIS").AsString()) + ";";
                e += ";;;;;;";
                lines.push_back(std::move(e));
            }
        }
    } catch (...) {
        reg.EnableControls();
        throw;
    }
    // The operator's record is restored before the controls are enabled, so they resume on the row
    // they left.
    if (reg.BookmarkValid(here)) reg.GotoBookmark(here);
    reg.EnableControls();
    return lines;
}

std::string PostedDocumentsCsvPath(const WorkingContext& c) {
    return qz::os::JoinPath(c.RqRootFolder, "Dokumenty\\RejNot-QZ-" + c.CurrentCompanySymbol + ".csv");
}

std::string UpperCaseBaseName(const std::string& path) {
    return qz::xport::UpperCasedExportName(path, qz::xport::ExportCase::BaseName);
}

bool ExportPostedDocumentsCsv(ClientDataSet& reg, ClientDataSet& entries, WorkingContext& c) {
    if (c.DataEngineFailed || !reg.Active() || reg.IsEmpty()) return false;
    const std::string path = PostedDocumentsCsvPath(c);
    // Collected in full before the file is touched, so an exception while reading leaves an
    // earlier export as it was.
    const std::vector<std::string> lines = PostedDocumentsCsvLines(reg, entries);
    qz::os::MakeFolders(std::filesystem::path(path).parent_path().string());
    if (!qz::os::WriteLines(path, lines, qz::os::Encoding::Cp1250, true)) {
        ShowInformation("Uwaga !", "Wystąpił błąd przy tworzeniu zbioru : " + path);
        return false;
    }
    qz::ui::FileDialogRequest req;
    req.defaultExtension = "csv";
    req.fileName = "RejNot-QZ-" + c.CurrentCompanySymbol + ".csv";
    req.filter = "Nazwa pliku | *.csv*";
    req.initialFolder = qz::os::JoinPath(c.RqRootFolder, "Dokumenty");
    const std::optional<std::string> chosen = qz::ui::Dialogs().OpenFile(req);
    // The file is already written at this point; the dialog only chooses what to open. Cancelling
    // it, or a failed opening below, therefore still returns true.
    if (!chosen) return true;
    const std::string name = UpperCaseBaseName(*chosen);
    // The name is upper-cased as the operator sees it; the file itself is found
    // regardless of letter case, as the system's own file system did.
    std::string open = name;
    const std::filesystem::path np(name);
    if (!std::filesystem::exists(np)) {
        const std::string found = qz::os::FindFileNoCase(np.parent_path().string(), np.filename().string());
        // If no match is found, the upper-cased name is tried as it is, and a failure leads to the
        // warning below.
        if (!found.empty()) open = found;
    }
    if (!qz::os::OpenDocument(open)) ShowWarning("Uwaga !", "Wystąpił błąd przy otwarciu pliku : \r" + name);
    return true;
}

}  // namespace qz::core
