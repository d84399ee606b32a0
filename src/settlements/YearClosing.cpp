/*
 * Turns the balance rows of a finished run into a sorted closing-balance file for the year.
 * RunYearClosing checks its conditions first, then passes the rows through ClosingRows to
 * WriteClosingBalanceFile, so a refused run touches no file. The writer reports failure by
 * throwing; RunYearClosing turns that into a message and a false result.
 */
#include "settlements/YearClosing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/data/ClientDataSet.h"
#include "platform/os/DurableFile.h"
#include "platform/os/Paths.h"
#include "settlements/AnalysisCollect.h"

namespace qz::settlements {

using qz::ui::MessageKind;

namespace {

// The text travels through the shared working context, so each call overwrites the caption and
// message left there before.
bool Box(MessageKind kind, const std::string& caption, const std::string& text) {
    auto& c = qz::core::Ctx();
    c.MessageCaption = caption;
    c.MessageText = text;
    return qz::core::ShowBufferedMessage(kind);
}

// A missing amount counts as 0 and the limit itself is excluded: 0.001 on both sides drops the
// row, 0.01 on one side keeps it. A negative amount does not qualify a row.
bool Taken(const RejaRow& r) {
    if (r.tekst3 != "B.Z.") return false;
    if (!(r.liczba3.value_or(0) > 0.001 || r.liczba4.value_or(0) > 0.001)) return false;
    const std::string& k = r.konto;
    if (!k.empty() && (k[0] == '4' || k[0] == '5' || k[0] == '7')) return false;
    // Compares the first six characters only: "699-99-1" is dropped, "699-99" itself stays, and a
    // shorter "699-9" does not match and stays.
    if (k.compare(0, 6, "699-99") == 0 && k != "699-99") return false;
    return true;
}

}  // namespace

// Accounts are compared as text, so "100-10" comes before "100-2". Rows with the same account are
// not merged and keep their incoming order.
std::vector<ClosingRow> ClosingRows(const std::vector<RejaRow>& rows) {
    std::vector<ClosingRow> out;
    for (const RejaRow& r : rows)
        if (Taken(r)) out.push_back({r.konto, r.liczba3.value_or(0), r.liczba4.value_or(0)});
    std::stable_sort(out.begin(), out.end(), [](const ClosingRow& a, const ClosingRow& b) { return a.konto < b.konto; });
    return out;
}

std::string ClosingBalanceFileName(const std::string& yearText) { return "BZ_" + yearText + ".XML"; }

void WriteClosingBalanceFile(const std::string& path, const std::vector<ClosingRow>& rows) {
    using qz::data::DataType;
    qz::data::ClientDataSet ds("cdsBZ");
    // AppendRecord below gives its values by position, so these four fields and those values must
    // stay in the same order. With no rows the file is still written, holding no records.
    ds.AddField("Konto", DataType::String, 20);
    ds.AddField("Liczba3", DataType::Float);
    ds.AddField("Liczba4", DataType::Float);
    ds.AddField("Tekst3", DataType::String, 25);
    ds.CreateDataSet();
    for (const ClosingRow& r : rows)
        ds.AppendRecord({qz::db::Value(r.konto), qz::db::Value(r.liczba3), qz::db::Value(r.liczba4),
                         qz::db::Value(std::string("B.Z."))});
    const std::string packet = ds.SaveToString();
    ds.Close();
    // The next year reads it: synced before it takes the old file's place, so a
    // power cut leaves the old file or the new one whole. What a write of it ended
    // half-way left beside it goes first: the closing runs under the company's
    // lock, so no other workstation is writing that name.
    qz::os::RemoveSideFilesOf(path);
    std::string why;
    if (!qz::os::WriteFileDurably(path, packet, &why)) throw std::runtime_error(why + " : " + path);
}

bool RunYearClosing(const std::vector<RejaRow>& rows, qz::core::WorkingContext& c, bool wholeChart,
                    bool entriesStored) {
    // Cleared before the checks, so a refused or failed closing does not leave the mode on for the
    // next run.
    c.YearClosingMode = false;
    if (c.CurrentMonth != 12) {
        Box(MessageKind::WarningOk, "Uwaga !",
            "Program wymaga wybrania miesiąca grudnia.\r-procedura zamknięcia roku nie została wykonana.");
        return false;
    }
    if (!wholeChart) {
        Box(MessageKind::WarningOk, "Uwaga !",
            "Zapis BZ wymaga wybrania wszystkich kont planu kont.\r-procedura zamknięcia roku nie została wykonana.");
        return false;
    }
    if (!entriesStored) {
        Box(MessageKind::WarningOk, "Uwaga !",
            "Salda policzono razem ze zmianami czekającymi na zapis po nieudanym zapisie, których nie udało się "
            "zapisać.\rBZ nie został zapisany. Ponownie zamknij rok, gdy zmiany zostaną zapisane.\r-procedura "
            "zamknięcia roku nie została wykonana.");
        return false;
    }
    try {
        const std::string folder = YearFolderOf(c, c.CurrentYear);
        // An existing file is reused under its own spelling, such as "bz_2023.xml" for
        // "BZ_2023.XML"; otherwise a case-sensitive file system would end up with two files for
        // one year.
        const std::string existing = qz::os::FindFileNoCase(folder, ClosingBalanceFileName(c.CurrentYearText));
        const std::string path = existing.empty()
                                     ? qz::os::JoinPath(folder, ClosingBalanceFileName(c.CurrentYearText))
                                     : existing;
        WriteClosingBalanceFile(path, ClosingRows(rows));
    } catch (const std::exception& e) {
        Box(MessageKind::Error, "Uwaga !", e.what());
        return false;
    }
    // Shown only once the file is in place; for 2023 it tells the operator to open 2024. The
    // answer to the box does not affect the result.
    Box(MessageKind::WarningOk, "Koniec zapisu BZ za rok : " + c.CurrentYearText,
        "-Otwórz nowy rok : " + std::to_string(c.CurrentYear + 1) + "\r" + "-Otwórz i wczytaj dokument BO." + "\r" +
            "-Kliknij w przycisk <ImportBZ> " + "\r" + "aby wczytać dane z bilansu zamknięcia bieżącego roku.");
    return true;
}

}  // namespace qz::settlements
