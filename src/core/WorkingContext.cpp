/*
 * Holds the process's single working context and composes the program's message boxes. The context
 * lives behind a pointer created at first use, and a reset puts a new object in its place. A
 * message goes into a caption and text buffer first and is shown from there; the buffer belongs to
 * the current context unless a source function has been installed.
 */
#include "core/WorkingContext.h"

#include <memory>

#include "platform/os/Paths.h"

namespace qz::core {

const std::array<const char*, 14> MonthNames = {
    "Brak",   "STYCZEŃ",   "LUTY",        "MARZEC",   "KWIECIEŃ", "MAJ",       "CZERWIEC",
    "LIPIEC", "SIERPIEŃ", "WRZESIEŃ", "PAZDZIERNIK", "LISTOPAD", "GRUDZIEŃ", "KOREKTA BO"};

std::string MonthName(int index) {
    // Checked before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= static_cast<int>(MonthNames.size())) return {};
    return MonthNames[static_cast<std::size_t>(index)];
}

namespace {
// Returns the pointer by reference so that ResetContext can swap the object it owns.
std::unique_ptr<WorkingContext>& Slot() {
    static std::unique_ptr<WorkingContext> ctx = std::make_unique<WorkingContext>();
    return ctx;
}
}  // namespace

WorkingContext& Ctx() { return *Slot(); }

// The old object is destroyed, so a reference taken from Ctx() earlier must not be used after this
// call.
void ResetContext() { Slot() = std::make_unique<WorkingContext>(); }

std::string YearFolderOf(const WorkingContext& c) { return qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText); }

// CurrentYearText must be set beforehand: "2019" gives the date "2019-01-01" for both the opening
// balance and the start of the fiscal year.
void ApplyYearParameterDefaults(WorkingContext& c) {
    c.ReceivablesAccount = "200";
    c.PayablesAccount = "201";
    c.CashAccount = "100";
    c.BankAccount = "130";
    c.OutputVatAccount = "224";
    c.InputVatAccount = "223";
    c.CostSettlementAccount = "490";
    c.VatDeductionRatio = 100;
    c.CitRate = 0;
    c.LinearTaxRate = 19;
    c.QuarterlyVat = 0;
    c.MonthlyRegisterNumbering = "0";
    c.CitPitFlag = "0";
    c.OpeningBalanceDate = c.CurrentYearText + "-01-01";
    c.FiscalYearStartDate = c.OpeningBalanceDate;
    c.FiscalYearFirstMonth = 1;
    c.FiscalYearIsCalendarYear = true;
}

bool ApplyOperatorRestrictions(WorkingContext& c) {
    if (c.OperatorCode == "00") {
        c.PastPeriodLocked = false;
        return true;
    }
    // Month numbers are subtracted as they stand: last document in 5 and current month 3 give 2,
    // locked; 4 and 3 give 1, open.
    c.PastPeriodLocked = c.LastDocumentMonth - c.CurrentMonth >= 2;
    return false;
}

std::string MessageLines(std::initializer_list<std::string> lines) {
    std::string out;
    // A flag rather than a test for empty output, so an empty first line still gets its break:
    // {"", "a"} gives "\ra".
    bool first = true;
    for (const std::string& l : lines) {
        if (!first) out += "\r";
        out += l;
        first = false;
    }
    return out;
}

namespace {
// A function returning a reference to a function pointer, which lets SetMessageBuffer assign to
// it; null stands for the context's own buffer.
MessageBuffer (*&BufferSource())() {
    static MessageBuffer (*source)() = nullptr;
    return source;
}
MessageBuffer Buffer() {
    if (BufferSource()) return BufferSource()();
    return {&Ctx().MessageCaption, &Ctx().MessageText};
}
}  // namespace

void SetMessageBuffer(MessageBuffer (*source)()) { BufferSource() = source; }

// Shows what the buffer holds now, so a caller may fill it first and then call this directly.
bool ShowBufferedMessage(qz::ui::MessageKind kind) {
    const MessageBuffer b = Buffer();
    return qz::ui::Messages().Show(kind, *b.caption, *b.text);
}

namespace {
bool Compose(qz::ui::MessageKind kind, const std::string& caption, const std::string& text) {
    const MessageBuffer b = Buffer();
    *b.caption = caption;
    *b.text = text;
    // The buffer is fetched a second time in there, so an installed source has to return the same
    // two strings on both calls.
    return ShowBufferedMessage(kind);
}
}  // namespace

void ShowWarning(const std::string& caption, const std::string& text) {
    Compose(qz::ui::MessageKind::WarningOk, caption, text);
}
void ShowInformation(const std::string& caption, const std::string& text) {
    Compose(qz::ui::MessageKind::InformationOk, caption, text);
}
bool AskWarning(const std::string& caption, const std::string& text) {
    return Compose(qz::ui::MessageKind::WarningYesNo, caption, text);
}
bool AskInformation(const std::string& caption, const std::string& text) {
    return Compose(qz::ui::MessageKind::InformationYesNo, caption, text);
}
bool AskQuestion(const std::string& caption, const std::string& text) {
    return Compose(qz::ui::MessageKind::QuestionYesNo, caption, text);
}
bool AskStop(const std::string& caption, const std::string& text) {
    return Compose(qz::ui::MessageKind::StopYesNo, caption, text);
}

}  // namespace qz::core
