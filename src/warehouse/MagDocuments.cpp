/*
 * Runs the warehouse's document list and the life of a document's header: filtering, numbering,
 * opening in the form, deleting, booking and renumbering. The work is done on the shared header
 * dataset and the context returned by Mag(), so one method often leaves its result there for the
 * next. A new document passes from StartNewDocument to AskNewDocumentNumber, which appends the
 * header and a first line, then to EditDocument, which calls the form through a hook set from
 * outside. Deleting and booking weigh the change against the price layers before they touch the
 * header.
 */
#include "warehouse/MagDocuments.h"

#include <algorithm>
#include <memory>

#include "core/DataModule.h"
#include "core/DocumentList.h"
#include "core/Numbering.h"
#include "core/SharedProcedures.h"
#include "platform/db/Query.h"
#include "platform/os/Text.h"
#include "warehouse/LayerStoreRule.h"
#include "platform/ui/DialogPort.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagTyp.h"
#include "warehouse/StockLayers.h"
#include "warehouse/TODowRR2M.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::core::AskWarning;
using qz::core::ShowInformation;
using qz::core::ShowWarning;
using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

// The function-local static is built on first use, so a hook can be set during start-up whatever
// the order in which other statics are built. Callers assign or call it through the returned
// reference.
DocumentFormHook& FormHook() {
    static DocumentFormHook h;
    return h;
}
std::function<void()>& SettingsHook() {
    static std::function<void()> h;
    return h;
}

// What the list shows besides the month: the tabs (the register's filter) and
// the typed search (the grid's own); the list shows the rows both let through.
// The search is kept alive while the dataset's filter handler uses it.
struct ListFilters {
    // Both "*" and an empty string mean no restriction; TabsChosen and ApplyListFilters must agree
    // on this.
    std::string groupTab = "*", monthTab = "*";
    std::shared_ptr<qz::core::DocumentSearch> search;
    bool TabsChosen() const { return (groupTab != "*" && !groupTab.empty()) || (monthTab != "*" && !monthTab.empty()); }
};
ListFilters& Filters() {
    static ListFilters f;
    return f;
}
std::function<void()>& MonthViewHook() {
    static std::function<void()> h;
    return h;
}

ClientDataSet& Headers() { return AppDataModule().cdsKPRnagT; }

bool Monthly() { return qz::core::NumberingModeOf(Mag().MonthlyRegisterNumbering) == qz::core::NumberingMode::PerRegisterMonth; }

// The group of a document number: its first two characters.
int GroupOf(const std::string& number) {
    // A number that is too short or does not start with two digits gives -1, which matches neither
    // 10 nor 20, so no group counter is moved for it.
    if (number.size() < 2 || number[0] < '0' || number[0] > '9' || number[1] < '0' || number[1] > '9') return -1;
    return (number[0] - '0') * 10 + (number[1] - '0');
}

int IntOf(const qz::data::Field& f) { return f.IsNull() ? 0 : static_cast<int>(f.AsInteger()); }

// Writes a group's last number to Numer.db of the open year (OSTNR10/OSTNR20).
void StoreLastNumber(int group) {
    // The value written comes from the context, so the counter there must be changed before this
    // is called. Any group other than 10 lands in OSTNR20, which is why callers pass just 10 or
    // 20.
    WarehouseContext& c = Mag();
    qz::db::Table& t = AppDataModule().NumerT;
    if (!t.Active()) return;
    const int value = group == 10 ? c.LastNumber10 : c.LastNumber20;
    // The table holds one row per year, found by the year's text; the first number stored in a
    // year creates that row.
    if (t.FindKey({Value(c.CurrentYearText)})) {
        t.Edit();
    } else {
        t.Append();
        t.SetField("ROK", Value(c.CurrentYearText));
    }
    t.SetField(group == 10 ? "OSTNR10" : "OSTNR20", Value(std::int64_t(value)));
    t.Post();
}

// The highest line id of the year: the saved lines, and those numbered since.
int HighestEntryId() {
    // The highest of three sources: the context's last id, the stored table, and the dataset's
    // lines, which may not be stored yet. With 40, 52 and 55 the result is 55, and the next line
    // gets 56. Missing one source could give two lines the same IDNOTY.
    int highest = Mag().LastEntryId;
    try {
        qz::db::Query q(YearFolder());
        q.SetSQL("SELECT MAX(IDNOTY) FROM Notym");
        q.Open();
        if (!q.IsEmpty() && !q.Field(0).IsNull()) highest = std::max(highest, static_cast<int>(q.Field(0).AsInt()));
    } catch (const std::exception& e) {
        // A failed read is reported but does not stop the numbering; the id then rests on the
        // context and the dataset alone.
        ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby otwarcia zbioru : " + files::Lines);
    }
    ClientDataSet& lines = AppDataModule().cdsNotyM;
    if (lines.Active()) {
        // The scan runs on a clone without master link and filter, so it covers the lines of other
        // documents too and leaves the dataset's own cursor where it was.
        auto all = lines.CloneCursor();
        all->SetMasterSource(nullptr, "", "");
        all->SetFiltered(false);
        const int f = all->FieldByName("IDNOTY").Index();
        for (all->First(); !all->Eof(); all->Next())
            if (!all->Fields(f).IsNull()) highest = std::max(highest, static_cast<int>(all->Fields(f).AsInteger()));
    }
    return highest;
}

bool LocateNumber(const std::string& number) {
    return Headers().Active() && !number.empty() && Headers().Locate("DOWOD", {Value(number)});
}

void ResetFilterHandler(ClientDataSet& h) {
    // Drops the handler together with the tabs and search it was built from. The dataset's filter
    // text is left alone, so callers set or clear it themselves.
    h.OnFilterRecord = nullptr;
    Filters() = {};
}

// Filters the headers by the chosen tabs and the typed search together; with
// neither the whole year is shown.
void ApplyListFilters(ClientDataSet& h) {
    const ListFilters f = Filters();
    // The month view's filter text must go first, or it would go on narrowing the rows that the
    // tabs and search let through.
    h.OnFilterRecord = nullptr;
    h.SetFilter("");
    if (!f.TabsChosen() && !f.search) {
        h.SetFiltered(false);
        return;
    }
    const bool anyGroup = f.groupTab.empty() || f.groupTab == "*";
    const bool anyMonth = f.monthTab.empty() || f.monthTab == "*";
    const std::string groupTab = f.groupTab;
    // DATAD is compared as text from its start: year "2024" and month tab "03" give "2024-03",
    // which lets "2024-03-15" through.
    const std::string datePrefix = Mag().CurrentYearText + "-" + f.monthTab;
    const int dowod = h.FieldByName("DOWOD").Index(), datad = h.FieldByName("DATAD").Index();
    // The handler captures its values by copy, including the shared pointer to the search, so it
    // stays valid when Filters() is changed later. For the same reason a new tab or search takes
    // effect only when this function installs a new handler.
    h.OnFilterRecord = [=, search = f.search](ClientDataSet& ds) {
        if (!anyGroup && ds.Fields(dowod).AsString().rfind(groupTab, 0) != 0) return false;
        if (!anyMonth && ds.Fields(datad).AsString().rfind(datePrefix, 0) != 0) return false;
        return !search || search->MatchesCurrent(ds);
    };
    // Filtering is switched off and on again so that the rows are judged anew by the handler just
    // installed, even when a filter was already active.
    h.SetFiltered(false);
    h.SetFiltered(true);
}

}  // namespace

void SetDocumentFormHook(DocumentFormHook hook) { FormHook() = std::move(hook); }
bool DocumentFormAvailable() { return static_cast<bool>(FormHook()); }
void SetSettingsCommandHook(std::function<void()> hook) { SettingsHook() = std::move(hook); }
void SetMonthViewHook(std::function<void()> hook) { MonthViewHook() = std::move(hook); }

// The suffix becomes part of the document number built in AskNewDocumentNumber; other groups get
// none.
std::string WarehouseGroupSuffix(int group) {
    if (group == 10) return "-SPI";
    if (group == 20) return "-ZKP";
    return "";
}

// --- The document list -----------------------------------------------------------

void EndDocumentSearchView() {
    // Clears the tabs and the search but not the filter text, so ShowCurrentMonthDocuments can
    // call this last and keep its month filter. The hook then lets the owner of the view follow.
    ResetFilterHandler(Headers());
    if (MonthViewHook()) MonthViewHook()();
}

void ShowCurrentMonthDocuments() {
    ClientDataSet& h = Headers();
    const WarehouseContext& c = Mag();
    ResetFilterHandler(h);
    if (h.Active()) {
        h.SetFilter(qz::core::MonthFilterText(c.CurrentYearText, c.CurrentMonthText));
        h.SetFiltered(true);
        // Ordering by NRLPDATA before moving to the last row puts the cursor on the month's
        // document with the highest journal position.
        h.SetIndexFieldNames("NRLPDATA");
        h.Last();
        // Ends the DisableControls that EditDocument makes just before calling this.
        if (h.ControlsDisabled()) h.EnableControls();
    }
    EndDocumentSearchView();
}

bool DocumentListOnMonth() {
    ClientDataSet& h = Headers();
    const WarehouseContext& c = Mag();
    // Tabs and search work through a filter handler, so the presence of one already means the list
    // is not on the plain month view; the filter text and the index must match as well.
    return h.Active() && h.Filtered() && !h.OnFilterRecord &&
           h.Filter() == qz::core::MonthFilterText(c.CurrentYearText, c.CurrentMonthText) &&
           qz::os::EqualNoCase(h.IndexFieldNames(), "NRLPDATA");
}

void FilterDocumentsByTabs(const std::string& groupTab, const std::string& monthTab) {
    ClientDataSet& h = Headers();
    if (!h.Active()) return;
    // The typed search is kept, so choosing a tab narrows the search's result instead of replacing
    // it.
    Filters().groupTab = groupTab;
    Filters().monthTab = monthTab;
    ApplyListFilters(h);
    h.Last();
}

void SearchDocuments(const std::string& text) {
    ClientDataSet& h = Headers();
    if (!h.Active()) return;
    // Text made only of spaces counts as no search and leaves the tabs alone in force. The cursor
    // goes to the first hit only when there is something to search for.
    const std::string needle = qz::core::RemoveSpaces(text);
    Filters().search = needle.empty() ? nullptr : std::make_shared<qz::core::DocumentSearch>(h, needle);
    ApplyListFilters(h);
    if (!needle.empty()) h.First();
}

void ShowWholeYearDocuments() {
    ClientDataSet& h = Headers();
    ResetFilterHandler(h);
    if (!h.Active()) return;
    h.SetFilter("");
    h.SetFiltered(false);
}

bool DocumentSearchActive() { return Filters().search != nullptr; }
bool DocumentTabsChosen() { return Filters().TabsChosen(); }

void ClearDocumentSearch() {
    if (!DocumentSearchActive()) return;
    // Only the search is dropped; chosen tabs are applied again on their own.
    Filters().search.reset();
    ClientDataSet& h = Headers();
    if (h.Active()) ApplyListFilters(h);
}

// --- Numbers ------------------------------------------------------------------------

void ReadCurrentDocumentHeader() {
    ClientDataSet& h = Headers();
    WarehouseContext& c = Mag();
    if (!h.Active() || h.IsEmpty()) return;
    // An empty number is still written to the context before the return, while the other values
    // keep what the previous document left. Callers must therefore test CurrentDocumentNumber
    // before using the rest.
    c.CurrentDocumentNumber = h.FieldByName("DOWOD").AsString();
    if (c.CurrentDocumentNumber.empty()) return;
    c.DocumentText = h.FieldByName("TEKST").AsString();
    c.DocumentDate = h.FieldByName("DATAD").AsString();
    c.DataYearText = c.DocumentDate.substr(0, 4);
    c.CurrentContractorSymbol = h.FieldByName("DSYMBOLKL").AsString();
    // A document may be edited while KSIEGN is 0 or null; any other value opens it for reading.
    c.EditMode = IntOf(h.FieldByName("KSIEGN")) == 0;
    c.DocumentSum = h.FieldByName("SUMAD").AsFloat();
    c.DocumentGross = h.FieldByName("BRUTTO").AsFloat();
    c.DocumentVatDate = h.FieldByName("DATAR").AsString();
}

void ComputeDocumentCounter() {
    WarehouseContext& c = Mag();
    // In yearly numbering the number's counter is simply the next journal position, and
    // NextRegisterNumber is not touched.
    if (!Monthly()) {
        c.DialogText = std::to_string(c.NextDocumentLp);
        return;
    }
    c.NextRegisterNumber = qz::core::MonthCounterInUse(YearFolder(), files::Headers, c.DocumentGroupCode, c.CurrentMonth);
    // A month whose highest counter is 7 proposes 8. The last step allowed is from
    // MonthCounterLimit - 1 to MonthCounterLimit; from there on the counter is not raised, and the
    // message asks for numbers to be typed by hand.
    if (c.NextRegisterNumber > qz::core::MonthCounterLimit - 1) {
        ShowWarning("Uwaga !", "Przekroczona maksymalna wartość nr rejestru w miesiącu : " +
                                   std::to_string(c.NextRegisterNumber) + "\r" +
                                   "Program blokuje możliwość wprowadzania większych liczb." + "\r\r" +
                                   "Program zapamiętuje największy ostatnio wprowadzony numer." + "\r" +
                                   "Jeśli liczba 9999 została wprowadzona przypadkowo " + "\r" +
                                   "numery nowych dowodów należy wprowadzić \"ręcznie\".");
    } else {
        ++c.NextRegisterNumber;
    }
    c.DialogText = std::to_string(c.NextRegisterNumber);
}

void AskNewDocumentNumber() {
    WarehouseContext& c = Mag();
    TdmMain& dm = AppDataModule();
    ++c.DocumentCount;
    ++c.NextDocumentLp;
    c.DialogText = std::to_string(c.NextDocumentLp);
    // Assumed accepted until the dialog is cancelled or the number proves to be taken;
    // StartNewDocument goes on to the form only while this holds.
    c.DocumentNumberAccepted = true;
    const int group = c.DocumentGroupCode;
    if (group == 10) ++c.LastNumber10;
    if (group == 20) ++c.LastNumber20;
    if (group == 10 || group == 20) StoreLastNumber(group);
    ComputeDocumentCounter();
    const bool monthly = Monthly();
    c.CurrentDocumentNumber = qz::core::BuildDocumentNumber(
        group, c.CurrentMonthText, monthly ? qz::core::NumberingMode::PerRegisterMonth : qz::core::NumberingMode::Yearly,
        c.DialogText, WarehouseGroupSuffix(group));
    if (monthly) {
        TODowRR2M dialog;
        c.DialogConfirmed = qz::ui::Dialogs().RunModal(dialog) == QDialog::Accepted;
    } else {
        c.DialogConfirmed = true;
    }
    // Reached in monthly numbering only, since yearly numbering has no dialog and confirms itself.
    // Nothing has been appended to the datasets yet.
    if (!c.DialogConfirmed) {
        --c.DocumentCount;
        --c.NextDocumentLp;
        --c.NextRegisterNumber;
        c.DocumentNumberAccepted = false;
        return;
    }
    c.EditMode = true;
    c.DocumentDate = qz::core::NewDocumentDate(c.DocumentDate, c.TodayIso, c.CurrentYear, c.CurrentMonth);
    ClientDataSet& h = dm.cdsKPRnagT;
    {
        // The list is filtered to the current month, so the duplicate is looked for on an
        // unfiltered clone; otherwise a number used in another month would go unnoticed.
        auto all = h.CloneCursor();
        all->SetFiltered(false);
        if (all->Locate("DOWOD", {Value(c.CurrentDocumentNumber)})) {
            c.DocumentNumberAccepted = false;
            qz::core::GiveBackDuplicateCount(c.DocumentCount);
            ShowWarning("UWAGA !", "Podany symbol dokumentu <" + c.CurrentDocumentNumber + "> już istnieje." + "\r" +
                                       "Wprowadź inny numer dokumentu. ");
            return;
        }
    }
    h.Append();
    // NRLP takes the next journal number and NRLPDATA the document count, which the list is sorted
    // by. DeleteDocument reads both back to decide whether the counters can be lowered.
    h.FieldByName("NRLP").SetAsInteger(c.NextDocumentLp);
    h.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
    h.FieldByName("DATAD").SetAsString(c.DocumentDate);
    h.FieldByName("DFAKTZ").SetAsString("");
    for (const char* f : {"SUMAD", "BRUTTO", "SUMAP", "SUMAR"}) h.FieldByName(f).SetAsFloat(0);
    h.FieldByName("DATAR").SetAsString(c.DocumentDate);
    h.FieldByName("DYSP").SetAsString(c.OperatorCode);
    h.FieldByName("DSYMBOLKL").SetAsString("");
    h.FieldByName("NRLPDATA").SetAsInteger(c.DocumentCount);
    h.FieldByName("KSIEGN").SetAsInteger(0);
    h.FieldByName("DSTRANSPOZ").SetAsString("000");
    h.FieldByName("TRANSR").SetAsInteger(0);
    // Holds the group counter raised above. The form may change it, and EditDocument then brings
    // the counter into line.
    h.FieldByName("NRPZWZ").SetAsInteger(group == 10 ? c.LastNumber10 : c.LastNumber20);
    h.Post();
    LocateNumber(c.CurrentDocumentNumber);

    // Taken afresh before the first line is numbered, because the id must be unique across the
    // year and not just within the document.
    c.LastEntryId = HighestEntryId();
    c.EntryLineCounter = 1;
    ClientDataSet& l = dm.cdsNotyM;
    l.Append();
    l.FieldByName("IDNOTY").SetAsInteger(++c.LastEntryId);
    l.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
    l.FieldByName("DATA").SetAsString(c.DocumentDate);
    l.FieldByName("LP").SetAsInteger(1);
    l.FieldByName("SYMBTOW").SetAsString("");
    l.FieldByName("ILOSC").SetAsFloat(1);
    l.FieldByName("CENA").SetAsFloat(0);
    // A basic rate that cannot be read as a number gives 0 here, while OPISVAT keeps the text as
    // it is.
    l.FieldByName("STVAT").SetAsFloat(qz::os::ParseAmount(c.BasicVatRate).value_or(0));
    l.FieldByName("JM").SetAsString("");
    l.FieldByName("ILNAOPK").SetAsFloat(1);
    l.FieldByName("SYMBVAT").SetAsString("A");
    l.FieldByName("OPISVAT").SetAsString(c.BasicVatRate);
    l.Post();
}

bool StartNewDocument(int group) {
    WarehouseContext& c = Mag();
    if (!DocumentFormAvailable() || c.DataEngineFailed || !Headers().Active()) return false;
    c.DocumentGroupCode = group;
    c.DocumentGroupCaption = group == 10 ? kNewIssueCaption : kNewReceiptCaption;
    // The search and tabs are removed and the month shown first, because RecordCount below must
    // count the current month's documents to tell whether the month is new.
    ClearDocumentSearch();
    ShowCurrentMonthDocuments();
    c.DialogConfirmed = true;
    const std::string monthName = MonthName(c.CurrentMonth);
    if (!Monthly() && qz::core::IsNewMonth(Headers().RecordCount(), c.CurrentMonth)) {
        if (AskWarning("Uwaga !", qz::core::NewMonthSettingsText(monthName))) {
            if (SettingsHook()) SettingsHook()();
            c.DialogConfirmed = true;
        }
    }
    // Asked on a fresh count, since the settings command run above may have changed what the list
    // shows. A refusal here ends the call with no number taken.
    if (qz::core::IsNewMonth(Headers().RecordCount(), c.CurrentMonth))
        c.DialogConfirmed = AskWarning("Uwaga !", qz::core::NewMonthQuestionText(monthName, Monthly()));
    bool created = false;
    if (c.DialogConfirmed) {
        c.NewDocument = true;
        AskNewDocumentNumber();
        if (c.DocumentNumberAccepted) {
            created = true;
            EditDocument();
            // The header is looked up again after the form, so the year's last document is raised
            // with the date the form left there, and not at all if the header is gone.
            if (LocateNumber(c.CurrentDocumentNumber))
                qz::core::RaiseLastDocument(c.LastDocumentNumber, c.LastDocumentDate, c.CurrentDocumentNumber,
                                            Headers().FieldByName("DATAD").AsString());
        }
        c.NewDocument = false;
    }
    LocateNumber(c.CurrentDocumentNumber);
    // True means that a number was accepted and the header appended; it does not tell how the form
    // was closed.
    return created;
}

void EditDocument() {
    WarehouseContext& c = Mag();
    TdmMain& dm = AppDataModule();
    ClientDataSet& h = dm.cdsKPRnagT;
    if (c.DataEngineFailed || !h.Active()) return;
    ReadCurrentDocumentHeader();
    if (h.IsEmpty() || c.CurrentDocumentNumber.empty()) return;
    // A local copy is kept because the form and the calls after it work on the shared context,
    // while the header must be found again by the number it was opened with.
    const std::string number = c.CurrentDocumentNumber;
    c.DocumentGroupCode = GroupOf(number);
    if (h.FieldByName("TRANSR").IsNull()) {
        h.Edit();
        h.FieldByName("TRANSR").SetAsInteger(0);
        h.Post();
    }
    c.VatPanelState = c.VatPanelExpanded;
    c.NotesPanelState = c.NotesPanelExpanded;
    ClientDataSet& links = dm.cdsFakt_kontrahT;
    // An editable document needs its row in the invoice links. The unfiltered clone shows whether
    // one exists already, so reopening a document does not add a second.
    if (c.EditMode && links.Active()) {
        auto all = links.CloneCursor();
        all->SetFiltered(false);
        if (!all->Locate("Dowod", {Value(number)})) {
            links.Append();
            links.FieldByName("Dowod").SetAsString(number);
            links.FieldByName("DataD").SetAsString(c.DocumentDate);
            links.Post();
        }
    }
    if (FormHook()) FormHook()();
    if (LocateNumber(number)) c.SelectedJournalNumber = IntOf(h.FieldByName("TRANSR"));
    // The month's counter is stored only here, after the form, so a number cancelled in the dialog
    // never reaches this point and uses up nothing.
    if (Monthly() && c.EditMode && c.NewDocument)
        qz::core::StoreMonthCounter(YearFolder(), c.DocumentGroupCode, c.CurrentMonth, c.NextRegisterNumber);
    ClearDocumentSearch();
    // Keeps the grid still while the filter and index change. ShowCurrentMonthDocuments turns the
    // controls on again, so the two calls must stay together.
    h.DisableControls();
    ShowCurrentMonthDocuments();
    LocateNumber(number);
    c.VatPanelExpanded = c.VatPanelState;
    c.NotesPanelExpanded = c.NotesPanelState;
    if (c.EditMode) RebuildStockLayers();
    // The form can change NRPZWZ, and the group's counter follows it. If the counter stood at 12
    // and the issue was saved with 15, 15 is stored and the next issue gets 16.
    if (c.EditMode && c.NewDocument && LocateNumber(number)) {
        const int nr = IntOf(h.FieldByName("NRPZWZ"));
        if (c.DocumentGroupCode == 10 && nr != c.LastNumber10) {
            c.LastNumber10 = nr;
            StoreLastNumber(10);
        } else if (c.DocumentGroupCode == 20 && nr != c.LastNumber20) {
            c.LastNumber20 = nr;
            StoreLastNumber(20);
        }
    }
    c.NewDocument = false;
}

// --- Delete, book, renumber ---------------------------------------------------------

DeleteOutcome DeleteDocument() {
    WarehouseContext& c = Mag();
    TdmMain& dm = AppDataModule();
    ClientDataSet& h = dm.cdsKPRnagT;
    if (c.DataEngineFailed || !h.Active() || h.IsEmpty()) return DeleteOutcome::Nothing;
    ReadCurrentDocumentHeader();
    const std::string number = h.FieldByName("DOWOD").AsString();
    if (IntOf(h.FieldByName("KSIEGN")) != 0) {
        ShowWarning("UWAGA !",
                    "Kasowanie dowodu zaksięgowanego niemożliwe.\r\r- Odksięguj dowód\r- Ponownie uruchom procedurę "
                    "usuwania dowodu.");
        return DeleteOutcome::Booked;
    }
    if (TextPart(number, 4, 5) == "00") {
        ShowWarning("UWAGA !", "Kasowanie dowodu Bilansu Otwarcia niemożliwe.");
        return DeleteOutcome::OpeningBalance;
    }
    ClientDataSet& lines = dm.cdsNotyM;
    // The lines dataset follows the current header, so this counts the lines of the document to be
    // deleted.
    const int lineCount = lines.Active() ? lines.RecordCount() : 0;
    bool oneEmptyLine = false;
    if (lineCount == 1) {
        lines.First();
        // Amounts are floating point, so anything below half a hundredth counts as zero: 0.004 is
        // empty, 0.01 is not. The absolute value keeps a negative line from passing as empty.
        oneEmptyLine = std::abs(lines.FieldByName("CBRUTTO").AsFloat()) < 0.005;
    }
    if (lineCount > 0 && !oneEmptyLine) {
        ShowWarning("UWAGA - Kasowanie anulowane!",
                    "Zmiana funkcji kasowania dowodów.\rNie można usunąć nagłówka dowodu, gdy\ristnieją zapisy. "
                    "Najpierw usuń zapisy w dowodzie.\r\r- Wczytaj dowód\r- Usuń wszystkie rekordy księgowań w "
                    "dowodzie\r- Po zapisie można usunąć nagłówek dowodu.");
        return DeleteOutcome::HasLines;
    }
    // The one line left may still feed a layer that issues took from.
    if (oneEmptyLine) {
        // The document's own lines are given as the state before and an empty list as the state
        // after, which asks what the layers would look like without this document. It is done
        // before the question, so the operator is not asked about a deletion that cannot go ahead.
        const LayerLines layerLines = CollectLayerLines(number);
        if (const auto shortage = FindLayerShortage(layerLines.others, layerLines.own, {})) {
            ShowLayerShortage(*shortage);
            return DeleteOutcome::StockShort;
        }
    }
    if (!AskWarning("UWAGA !", "Kasowanie dowodu ? \r\rUsunięcie nagłówka dowodu :\r Symbol: < " + number + " >" +
                                   "\r\r" + "Czy chcesz usunąć dowód ?"))
        return DeleteOutcome::Declined;
    if (oneEmptyLine) {
        lines.First();
        lines.Delete();
    }
    // These values are read before the header is deleted, because the cursor then stands on
    // another row.
    const int n = IntOf(h.FieldByName("NRLPDATA"));
    const int nrlp = IntOf(h.FieldByName("NRLP"));
    const int nrpzwz = IntOf(h.FieldByName("NRPZWZ"));
    const int group = GroupOf(number);
    h.Delete();
    // The journal's last document gives its numbers back, each only when it holds
    // the highest: after a renumbering or a gap another document may hold it.
    if (qz::core::GiveBackDeletedCounters(c.DocumentCount, c.NextDocumentLp, nrlp, n)) {
        // For an issue numbered 12 while the counter is 12, the counter drops to 11 and 12 can be
        // given again. If the counter is already 14, it stays.
        if (group == 10 && c.LastNumber10 > 0 && nrpzwz == c.LastNumber10) {
            --c.LastNumber10;
            StoreLastNumber(10);
        } else if (group == 20 && c.LastNumber20 > 0 && nrpzwz == c.LastNumber20) {
            --c.LastNumber20;
            StoreLastNumber(20);
        }
    }
    ClientDataSet& links = dm.cdsFakt_kontrahT;
    if (links.Active()) {
        links.SetFiltered(false);
        if (links.Locate("Dowod", {Value(number)})) links.Delete();
    }
    // The empty line, the header and the invoice link go as one unit: a failure
    // leaves every table as it was and the deletion waiting for the year's save.
    StoreUnit({&lines, &h, &links}, "Usunięcie dowodu zostanie zapisane przy zamknięciu roku.");
    if (Monthly()) qz::core::GiveBackMonthCounter(YearFolder(), number);
    // Moves to the document before the deleted one: after position 8 the cursor looks for 7. The
    // lower bound of 0 avoids a negative position.
    h.Locate("NRLPDATA", {Value(std::int64_t(n == 0 ? 0 : n - 1))});
    // DocumentCount may already have been lowered above. Deleting position 12 of 12 leaves 11, so
    // no warning appears; deleting position 5 of 12 leaves a gap, and the operator is told to
    // renumber.
    if (n < c.DocumentCount)
        ShowWarning("UWAGA !",
                    "Po usunęiciu dowodu, który nie był ostatnim w dzienniku\rnależy uruchomić renumerację Lp "
                    "dziennika.\r- wykonaj \"Narzędzia -> Renumeracja Lp dziennika\"");
    return DeleteOutcome::Deleted;
}

BookOutcome ToggleBooked(bool applyNow) {
    ClientDataSet& h = Headers();
    if (!h.Active() || h.IsEmpty() || h.FieldByName("DOWOD").AsString().empty()) return BookOutcome::Nothing;
    // A "-" in WYB marks a document whose data need checking; it can be neither booked nor
    // unbooked from the list.
    if (h.FieldByName("WYB").AsString() == "-") {
        ShowWarning("UWAGA !",
                    applyNow ? "Sprawdź dane dowodu, które mogą być nieprawidłowe.\r\r-Wczytaj odksięgowany "
                               "dowód\r-Sprawdź czy wypełnione są wszystkie wymagane pola \r-Prawidłowy dowód, program "
                               "automatycznie zaksięguje po zapisaniu zmian\r\rTylko dowody zaksięgowane brane są pod "
                               "uwagę przy wydrukach."
                             : "Sprawdź dane dowodu, które mogą być nieprawidłowe.\r\r-Wczytaj oksięgowany "
                               "dowód\r-Sprawdź czy wypełnione są wszystkie wymagane pola \r-Prawidłowy dowód program "
                               "automatycznie zaksięguje po zapisaniu zmian\r\rTylko dowody zaksięgowane brane są pod "
                               "uwagę przy wydrukach.");
        return BookOutcome::Refused;
    }
    const bool booked = !h.FieldByName("KSIEGN").IsNull() && h.FieldByName("KSIEGN").AsInteger() == 1;
    // Reports and the year's closing count booked documents only: unbooking a
    // receipt or booking an issue may not leave a booked layer below zero.
    const std::string number = h.FieldByName("DOWOD").AsString();
    // The other lines are limited to booked documents, since the question is whether the booked
    // stock alone still adds up.
    const LayerLines layerLines = CollectLayerLines(number, true);
    const std::vector<LayerLine> none;
    // Unbooking takes the document's lines from present to absent, booking from absent to present.
    // If a booked receipt of 10 feeds a booked issue of 8 from the same layer, unbooking the
    // receipt would leave -8 and is refused.
    if (const auto shortage = FindLayerShortage(layerLines.others, booked ? layerLines.own : none,
                                                booked ? none : layerLines.own)) {
        ShowLayerShortage(*shortage);
        return BookOutcome::Refused;
    }
    h.Edit();
    h.FieldByName("KSIEGN").SetAsInteger(booked ? 0 : 1);
    h.Post();
    // Stored as a unit, so the layer rule of the stored tables judges it too; a
    // refusal by that rule puts the flag back.
    if (applyNow && StoreUnit({&h}) == StoreOutcome::Refused && h.Locate("DOWOD", {Value(number)})) {
        // The flag is put back to its earlier value, so the list does not show a state the tables
        // refused. Without applyNow the change just waits in the dataset.
        h.Edit();
        h.FieldByName("KSIEGN").SetAsInteger(booked ? 1 : 0);
        h.Post();
        return BookOutcome::Refused;
    }
    return booked ? BookOutcome::Unbooked : BookOutcome::Booked;
}

qz::core::RenumberResult RenumberDocuments() {
    WarehouseContext& c = Mag();
    ClientDataSet& h = Headers();
    if (c.DataEngineFailed || !h.Active()) return {};
    ClearDocumentSearch();
    ResetFilterHandler(h);
    // Core's renumbering reads these three values from a bookkeeping context.
    qz::core::WorkingContext k;
    // Only the count is taken back from this temporary context after the run; the warehouse's
    // month is set separately below.
    k.DataEngineFailed = c.DataEngineFailed;
    k.DocumentCount = c.DocumentCount;
    k.CurrentMonth = c.CurrentMonth;
    const qz::core::RenumberResult r = qz::core::RenumberJournal(h, k);
    c.DocumentCount = k.DocumentCount;
    // The list returns to January after a renumbering. The number, text and name of the month must
    // change together and before the list is shown, because the month filter is built from the
    // text.
    c.CurrentMonth = 1;
    c.CurrentMonthText = "01";
    c.CurrentMonthName = MonthName(1);
    ShowCurrentMonthDocuments();
    return r;
}

}  // namespace qz::warehouse
