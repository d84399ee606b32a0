/*
 * Reads files of cash documents or exchange differences and replaces the matching import list with
 * their rows. ReadCashFileIntoList asks for the file and passes its bytes to ReadCashFile, which
 * decodes them and lets ReadCashLines build the rows; the table is touched only after that. One
 * refused date or amount refuses the whole file, while lines without a closed field are skipped
 * and reported. The parsing functions show no messages: they leave their findings in
 * CashFileReading, and ReadCashFileIntoList words them.
 */
#include "imports/CashImport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <fstream>
#include <iterator>

#include "core/DataModule.h"
#include "core/WorkingContext.h"
#include "imports/ImportLists.h"
#include "imports/ImportedValues.h"
#include "imports/TakenLines.h"
#include "platform/db/Errors.h"
#include "platform/os/Grosze.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"
#include "shared/CsvSplit.h"

namespace qz::imports {

namespace {

using qz::ui::MessageKind;
using qz::ui::Messages;

constexpr int kMaxFields = 10;

std::string WithoutBlanks(std::string s) {
    std::erase(s, ' ');
    return s;
}

// A text of blanks alone must return early, because substr would throw at position npos. Tabs are
// kept.
std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// An amount of the cash program's file: its plain form (PlainFileAmount) with "," or
// "." as the decimal point; nothing when it is no such number.
std::optional<double> FileAmount(std::string_view text) {
    const auto plain = PlainFileAmount(text);
    if (!plain) return std::nullopt;
    std::string t = *plain;
    std::replace(t.begin(), t.end(), ',', '.');
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    // The whole text has to be used up: "1.2.3" stops at the second point and is refused. The
    // isfinite test is needed because from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// "3, 7, 12" of the first numbers, with the count of the rest.
std::string LineNumbers(const std::vector<int>& numbers) {
    // Keeps the message box short: of 32 numbers the first 30 are listed, followed by " ... (razem
    // 32)".
    constexpr std::size_t kShown = 30;
    std::string text;
    for (std::size_t i = 0; i < numbers.size() && i < kShown; ++i)
        text += (i ? ", " : "") + std::to_string(numbers[i]);
    if (numbers.size() > kShown) text += " ... (razem " + std::to_string(numbers.size()) + ")";
    return text;
}

}  // namespace

// Builds one row per line that has a closed field. The exchange flag chooses both the amount check
// and the accounts; an empty date or amount is accepted and leaves its fields, and for the amount
// the accounts too, unset.
CashFileReading ReadCashLines(const std::vector<std::string>& lines, bool exchange, const std::string& cashAccount,
                              const std::string& bankAccount) {
    CashFileReading out;
    int number = 0;
    for (const std::string& line : lines) {
        ++number;
        // Skipped only after the count went up, so the reported numbers still match the file.
        if (line.empty()) continue;
        // A quoted field keeps its ";" (a quote that nothing closes is no quote);
        // the fields keep their blanks as they stand.
        const int terminated = std::min(qz::shared::CountSeparators(line, ';'), kMaxFields);
        if (terminated == 0) {
            out.unreadLines.push_back(number);
            continue;
        }
        // Only the fields read are split off: a line of a million separators costs its scan.
        std::vector<std::string> f = qz::shared::SplitFieldsAsIs(line, ';', kMaxFields);
        f.resize(kMaxFields);
        // A field counts only when a ";" closes it. With three separators the fourth piece, f[3],
        // is emptied here, so the row gets no amount.
        for (int i = terminated; i < kMaxFields; ++i) f[static_cast<std::size_t>(i)].clear();
        for (auto& s : f) s = qz::os::UpperCaseAllLetters(s);
        StagedBankLine r;
        r.document = WithoutBlanks(f[0]);
        const std::string dateText = Trimmed(f[1]);
        r.opis1 = f[2];
        r.opis2 = f[4];
        // Drops the rows already read too, so that a part of a file never reaches the list; a
        // badLine above 0 tells the caller of the refusal.
        auto refuse = [&] {
            out.badLine = number;
            out.rows.clear();
            return out;
        };
        // The date as written, a time after it left out; anything else after it
        // refuses the line.
        if (!dateText.empty()) {
            const auto date = ReadFileDate(dateText);
            if (!date) {
                out.badDate = dateText;
                return refuse();
            }
            r.dataTr = date->written;
        }
        const std::string amountText = Trimmed(f[3]);
        if (!amountText.empty()) {
            const auto x0 = FileAmount(amountText);
            // The test for a missing number stands first because the others dereference x0.
            // Fractions of a grosz are refused for cash documents only; exchange differences may
            // carry them.
            if (!x0 || !qz::shared::ImportableAmount(*x0) || (!exchange && !qz::os::WithinGrosze(*x0))) {
                out.badAmount = amountText;
                if (!x0) out.badWord = ForeignWordBesideAmount(amountText).value_or("");
                out.badTooLarge = x0 && !qz::shared::ImportableAmount(*x0);
                out.badFraction = x0 && !out.badTooLarge;
                return refuse();
            }
            double x = *x0;
            if (!exchange) {
                // A KW document reverses the sign, and the sign then picks the side: "KW1" with 50
                // becomes -50 and gives kwota 50 with the cash account in ma, "KP1" with 50 puts
                // it in wn. A negative amount swaps the sides, and zero goes to ma. The other
                // account stays empty. The prefix test relies on the upper-casing and blank
                // removal above.
                if (r.document.starts_with("KW")) x = -x;
                r.kwota = std::fabs(x);
                if (x < 0.001) r.ma = cashAccount + "-";
                else r.wn = cashAccount + "-";
            } else if (x < 0.005) {
                // With bankAccount "130", -12.34 gives wn "130-05", ma "750-02" and kwota 12.34,
                // while +12.34 takes the branch below with wn "751-04" and ma "130-05". Zero and
                // amounts under 0.005 fall here as well.
                r.wn = bankAccount + "-05";
                r.ma = "750-02";
                r.kwota = std::fabs(x);
            } else {
                r.wn = "751-04";
                r.ma = bankAccount + "-05";
                r.kwota = x;
            }
        }
        out.rows.push_back(std::move(r));
    }
    return out;
}

CashFileReading ReadCashFile(std::string_view bytes, bool exchange, const std::string& cashAccount,
                             const std::string& bankAccount) {
    // Empty lines are kept so that lines are counted as in the file.
    CashFileReading out = ReadCashLines(qz::shared::CsvTextLines(qz::shared::DecodeCsvFile(bytes), true), exchange,
                                        cashAccount, bankAccount);
    // Both findings come from the raw bytes, not the decoded lines. They do not refuse the file;
    // the caller only warns of them.
    out.endMarkLine = qz::shared::EndOfFileMarkLine(bytes);
    out.cp1250Lines = qz::shared::Cp1250LinesOfUtf8File(bytes);
    return out;
}

// True only when the list was replaced. A cancelled dialog, an unreadable or refused file, a "No"
// to the question and a table error all give false.
bool ReadCashFileIntoList(int group) {
    const ImportListProfile* p = ImportListOf(group);
    // Bank lists are turned away, as their files are read and converted by other functions.
    if (!p || p->bank()) return false;
    auto& c = qz::core::Ctx();
    const bool exchange = group == 40;
    qz::ui::FileDialogRequest req;
    req.initialFolder = qz::os::JoinPath(c.RqRootFolder, "-PARAM-");
    req.filter = exchange ? "Nazwa pliku|*_NBP_IMP.csv" : "Nazwa pliku|*_KP_KW_IMP.csv";
    req.fileName = exchange ? "*_NBP_IMP.CSV" : "*_KP_KW_IMP.CSV";
    req.mustExist = true;
    const auto path = qz::ui::Dialogs().OpenFile(req);
    if (!path) return false;

    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !", "Nie można otworzyć pliku :\r" + *path);
        return false;
    }
    // Read in binary mode and whole, because decoding and the checks of the raw bytes need the
    // content exactly as stored.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const CashFileReading reading = ReadCashFile(bytes, exchange, c.CashAccount, c.BankAccount);
    if (reading.badLine > 0) {
        std::string why;
        // The more exact reasons are tried first: a foreign word, an amount too large and a
        // fraction all set badAmount as well, so the plain "not a valid amount" text has to be the
        // last resort.
        if (!reading.badDate.empty()) {
            why = "Podana " + FileDateRefusedText(reading.badDate) + ".";
        } else if (!reading.badWord.empty()) {
            why = "Podana " + NotZlotyText(reading.badAmount, reading.badWord) + ".";
        } else if (reading.badTooLarge) {
            why = "\"" + reading.badAmount + "\" jest zbyt dużą kwotą (najwyżej 9 999 999 999 999,99 zł).";
        } else if (reading.badFraction) {
            why = "Podana " + FileFractionOfGroszText(reading.badAmount) + ".";
        } else {
            why = "\"" + reading.badAmount + "\" nie jest prawidłową kwotą.";
        }
        Messages().Show(MessageKind::Error, "Uwaga !",
                        why + "\r\rLinia nr " + std::to_string(reading.badLine) + " pliku :\r" + *path +
                            "\r\rPlik nie został wczytany, lista pozostaje bez zmian.");
        return false;
    }
    if (reading.endMarkLine > 0)
        Messages().Show(MessageKind::WarningOk, "Uwaga !", qz::shared::EndOfFileMarkText(reading.endMarkLine, *path));
    if (!reading.cp1250Lines.empty())
        Messages().Show(MessageKind::WarningOk, "Uwaga !", qz::shared::MixedEncodingText(reading.cp1250Lines, *path));
    if (!reading.unreadLines.empty())
        Messages().Show(MessageKind::WarningOk, "Uwaga !",
                        "Linie bez pól zakończonych znakiem \";\" nie zostały wczytane.\r\rLinia nr " +
                            LineNumbers(reading.unreadLines) + " pliku :\r" + *path);
    const std::string folder = c.CompanyDataPath;
    try {
        // The list is read only once the file has been accepted, so a refused file never leads to
        // the question below.
        auto waiting = ReadImportLines(folder, *p);
        // Lines posted into a document whose entries wait for its save are not waiting to be posted.
        const std::set<int> taken = TakenLineIds(folder, *p, qz::core::AppDataModule().cdsNotyT);
        // Taken lines are left out of the count only. When nothing else is left, the list is
        // replaced without a question.
        std::erase_if(waiting, [&](const StagedBankLine& r) { return taken.count(r.id) > 0; });
        if (!waiting.empty() &&
            !Messages().Show(MessageKind::WarningYesNo, "Uwaga !",
                             "Na liście są pozycje nie zaimportowane do dowodu : " + std::to_string(waiting.size()) +
                                 "\r\rWczytanie nowego pliku usunie je z listy.\rCzy wczytać nowy plik ?"))
            return false;
        // Also reached with no rows, when every line of the file was empty or had no closed field.
        ReplaceImportLines(folder, *p, reading.rows);
    } catch (const std::exception& e) {
        // Failures in reading the old list end here as well as those in writing the new one.
        Messages().Show(MessageKind::WarningOk, "Uwaga !",
                        std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " + p->tableFile);
        return false;
    }
    return true;
}

}  // namespace qz::imports
