/*
 * Keeps the working context's month and fiscal-year fields in step with the dates chosen in the
 * main window, and rewrites the journal numbers of the register. Month text is held as two digits
 * because dates are handled as "YYYY-MM-DD" strings, cut and compared by position. A change of the
 * opening-balance date goes through the context first, then the register, and the fiscal-year
 * fields are derived again from the context at the end.
 */
#include "core/ListTools.h"

#include "core/DocumentList.h"
#include "core/Numbering.h"
#include "core/Startup.h"

namespace qz::core {

using qz::data::ClientDataSet;

namespace {
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
}  // namespace

std::string SwitchSettlementMonth(WorkingContext& c, int itemIndex, ClientDataSet* reg) {
    // Tested before anything is written, so an index of -1 or a change made while events are off
    // leaves the context and the register as they were.
    if (!c.DataEventsEnabled || itemIndex < 0 || itemIndex > 11) return {};
    c.CurrentMonth = itemIndex + 1;
    c.CurrentMonthName = MonthName(c.CurrentMonth);
    c.CurrentMonthText = TwoDigits(c.CurrentMonth);
    if (c.OperatorCode != "00") ApplyOperatorRestrictions(c);
    if (reg && reg->Active()) {
        // The month fields must already be set, since the filter text is built from them; Last
        // comes after the filter so that it lands within the month.
        reg->SetFilter(MonthFilterText(c.CurrentYearText, c.CurrentMonthText));
        reg->SetFiltered(true);
        reg->Last();
    }
    return MainWindowCaption();
}

void SetReportMonthText(WorkingContext& c) { c.ReportMonthText = TwoDigits(c.CurrentMonth); }

FiscalYear FiscalYearOf(const std::string& openingBalanceDate, int currentYear, const std::string& currentYearText) {
    FiscalYear fy;
    // The length test keeps the substr calls in range; an empty or short date is kept as it stands
    // and counts as a calendar year.
    if (openingBalanceDate != currentYearText + "-01-01" && openingBalanceDate.size() >= 10) {
        fy.firstMonth = std::atoi(openingBalanceDate.substr(5, 2).c_str());
        // The year comes from currentYear, and only "-MM-DD" is taken from the date: 2019-04-01
        // with 2019 gives "2018" + "-04-01".
        fy.startDate = std::to_string(currentYear - 1) + openingBalanceDate.substr(4, 6);
        fy.calendar = false;
    } else {
        fy.firstMonth = 1;
        fy.startDate = openingBalanceDate;
        fy.calendar = true;
    }
    return fy;
}

void ApplyFiscalYear(WorkingContext& c) {
    const FiscalYear fy = FiscalYearOf(c.OpeningBalanceDate, c.CurrentYear, c.CurrentYearText);
    c.FiscalYearStartDate = fy.startDate;
    c.FiscalYearFirstMonth = fy.firstMonth;
    c.FiscalYearIsCalendarYear = fy.calendar;
}

// monthText must have two digits, as FiscalYearOf reads the month at a fixed position.
std::string OpeningBalanceDateFor(const std::string& storedDataBO, const std::string& monthText) {
    return storedDataBO.substr(0, 4) + "-" + monthText + "-01";
}

OpeningBalanceOutcome ChangeOpeningBalanceMonth(WorkingContext& c, const std::string& storedDataBO,
                                                const std::string& monthText, ClientDataSet& reg,
                                                const std::function<void(const std::string&)>& storeDataBO) {
    const std::string date = OpeningBalanceDateFor(storedDataBO, monthText);
    if (date == storedDataBO) return OpeningBalanceOutcome::Unchanged;
    const bool yes = AskWarning("Uwaga !",
                                "Zmiana daty Bilansu Otwarcia bieżącego roku.\rWybrano inny okres rozliczeniowy niż "
                                "poprzednio wprowadzony.\r\rTAK- zmiana daty BO\rNIE- anuluj zmianę");
    if (!yes) {
        // The context may hold another date by now, so the stored one is put back and the fiscal
        // year derived from it again.
        c.OpeningBalanceDate = storedDataBO;
        ApplyFiscalYear(c);
        return OpeningBalanceOutcome::Cancelled;
    }
    c.OpeningBalanceDate = date;
    if (storeDataBO) storeDataBO(date);
    c.CurrentDocumentNumber = OpeningBalanceDocument;
    if (reg.Active()) {
        // The opening-balance document may lie outside the filtered month, where Locate would miss
        // it. The filter stays off afterwards.
        reg.SetFiltered(false);
        if (reg.Locate("DOWOD", {qz::db::Value(std::string(OpeningBalanceDocument))})) {
            reg.Edit();
            reg.FieldByName("DATAD").SetAsString(date);
            reg.FieldByName("DATAR").SetAsString(date);
            reg.Post();
            // Moved past every other document, it is the year's last.
            RaiseLastDocument(c, OpeningBalanceDocument, date);
            ShowWarning("Uwaga !",
                        "Dokonano zmiany w zbiorze parametrów rocznych.\r\rAby zaktualizować zmianę daty w rejestrach "
                        "należy \rwczytać dowód Bilansu Otwarcia \"00-00-00000-BO\"\rbez konieczności odksięgowania "
                        "go.");
        }
    }
    // Reads OpeningBalanceDate, so it must follow that assignment; it runs even when the register
    // is closed or has no such document.
    ApplyFiscalYear(c);
    return OpeningBalanceOutcome::Changed;
}

RenumberResult RenumberJournal(ClientDataSet& reg, WorkingContext& c) {
    RenumberResult result;
    if (c.DataEngineFailed || !reg.Active()) return result;
    reg.DisableControls();
    try {
        // The sort key leaves out NRLPDATA, so posting new numbers does not move rows during the
        // walk.
        reg.SetIndexFieldNames("DATAD;NRLP");
        reg.SetFiltered(false);
        if (reg.RecordCount() < 2) {
            ShowInformation("Uwaga !", "Brak wprowadzonych danych.");
        } else if (AskStop("Uwaga !",
                           "Renumeracja może zmienić LP i kolejność w stosunku do wydrukowanych wcześniej "
                           "dzienników.\r\rCzy chcesz renumerować listę dowodów ?  ")) {
            const int nrField = reg.FieldByName("NRLPDATA").Index();
            int n = 0, sinceApply = 0;
            // A refused apply is reported by itself; the numbers then wait in the
            // working copy for the year's save, and no further apply is tried.
            bool stored = true;
            auto apply = [&] {
                if (stored && !ApplyRegister(reg)) stored = false;
                ++result.applies;
            };
            for (reg.First(); !reg.Eof(); reg.Next(), ++n) {
                const qz::db::Value& v = reg.ValueAt(reg.RecNo(), nrField);
                // Rows already numbered right are not edited; a null number is always replaced.
                if (!v.IsNull() && v.AsInt() == n) continue;
                reg.Edit();
                reg.Fields(nrField).SetAsInteger(n);
                reg.Post();
                ++result.changed;
                // Counts changed rows, not visited ones: 50 changes apply after the 21st and 42nd,
                // and the last 8 after the loop.
                if (++sinceApply == RenumberApplyEvery) {
                    apply();
                    sinceApply = 0;
                }
            }
            if (sinceApply > 0 || reg.ChangeCount() > 0) apply();
            result.renumbered = true;
            result.stored = stored;
            // After the loop n is the row count, so five rows carry 0 to 4 and the last number is
            // 4.
            result.lastNumber = n - 1;
            c.DocumentCount = n - 1;
            if (stored)
                ShowInformation("Informacja !",
                                "Renumeracja zakończona.\r\rAby zobaczyć zmiany, program zmieni \rmiesiąc rozliczeniowy "
                                "na STYCZEŃ\r\rNa koniec zmień miesiąc na : " +
                                    MonthName(c.CurrentMonth));
            else
                ShowWarning("Uwaga !", "Renumeracja nie została zapisana w zbiorze Rejestrqz.db.\r\r"
                                       "Nowe numery LP czekają na zapis danych roku.");
        }
    } catch (...) {
        // Journal order and controls are restored before the exception passes on, otherwise the
        // controls would stay disabled.
        reg.SetIndexFieldNames("Nrlpdata");
        reg.EnableControls();
        throw;
    }
    reg.Last();
    reg.SetIndexFieldNames("Nrlpdata");
    reg.EnableControls();
    return result;
}

}  // namespace qz::core
