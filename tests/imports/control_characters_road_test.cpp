// Control characters by road: a table of characters outside the table rule (C0,
// DEL, C1, U+FFFE, U+FFFF) put into the files of the cash, bank and VAT imports,
// read the way each import reads them into its table; none reaches a table, and
// the Windows-1250 letters whose bytes lie in 0x80-0x9F stay letters. And the
// end-of-file mark and binary files as the imports meet them.
#include <gtest/gtest.h>

#include <fstream>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "imports/BankStatement.h"
#include "imports/CashImport.h"
#include "imports/ImportLists.h"
#include "imports/TImpObrob1020HO.h"
#include "imports/VatInvoiceCsv.h"
#include "platform/os/TableText.h"
#include "platform/os/Text.h"
#include "shared/CsvSplit.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::imports;
using qz::ui::MessageKind;

namespace {

struct Character {
    const char* name;
    std::string utf8;
};
const Character kCharacters[] = {
    {"NUL", std::string(1, '\0')}, {"SOH", "\x01"},          {"ESC", "\x1B"},          {"US", "\x1F"},
    {"DEL", "\x7F"},               {"U+0080", "\xC2\x80"},   {"NEL U+0085", "\xC2\x85"}, {"U+009F", "\xC2\x9F"},
    {"U+FFFE", "\xEF\xBF\xBE"},    {"U+FFFF", "\xEF\xBF\xBF"},
};

// The first character outside the table rule in a text, "" when there is none.
std::string Outside(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const int len = qz::os::DecodeUtf8At(text, i, cp);
        if (len == 0) return "a byte that is not UTF-8";
        if (qz::os::ControlCharacter(cp)) return "U+" + std::to_string(unsigned(cp));
        i += std::size_t(len);
    }
    return {};
}

std::string WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace

TEST(ControlCharactersByRoad, CashAndExchangeFilesIntoTheirLists) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear year;
    auto& c = qz::core::Ctx();
    const std::string file = year.rq + "-PARAM-/FIRMA_KP_KW_IMP.CSV";
    bool waiting = false;
    for (const auto& ch : kCharacters) {
        SCOPED_TRACE(ch.name);
        const std::string x = ch.utf8;
        WriteFile(file, "KP1" + x + ";2019-05-15;WP" + x + "ŁATA;10,00;OPIS" + x + "2;\r\nKW1;2019-05-15;" + x + x +
                            ";20,00;;\r\n");
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages messages;
        dialogs.ExpectOpenFile(file);
        if (waiting) messages.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true);  // rows of the case before
        ASSERT_TRUE(ReadCashFileIntoList(60));
        waiting = true;
        const auto rows = ReadImportLines(c.CompanyDataPath, *ImportListOf(60));
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& r : rows)
            for (const std::string* t : {&r.document, &r.opis1, &r.opis2, &r.dataTr})
                EXPECT_EQ(Outside(*t), "") << *t;
        EXPECT_EQ(rows[0].opis1, "WP ŁATA");
        EXPECT_EQ(rows[0].opis2, "OPIS 2");
    }
}

TEST(ControlCharactersByRoad, BankAndVatFilesInUtf8AndWindows1250) {
    qz::test::DocumentYear year;
    VatColumns cols{};
    cols[kFSymbol] = 1;
    cols[kFName] = 2;
    cols[kFInvoice] = 3;
    cols[kFIssueDate] = 4;
    cols[kFNet] = 5;
    cols[kFVat] = 6;
    cols[kFGross] = 7;
    std::vector<std::string> files;
    for (const auto& ch : kCharacters) {
        const std::string x = ch.utf8;
        files.push_back("KOWAL" + x + ";FIRMA" + x + " ŁÓDŹ;F" + x + "Z/3;2019-03-05;100,00;23,00;123,00;ULICA" + x +
                        "\r\n");
    }
    // Windows-1250: DEL and the bytes of no letter go; Ś Ź ś ź (0x8C 0x8F 0x9C 0x9F) stay.
    files.push_back("KOWAL\x7F;FIRMA \x8C\x8F\x9C\x9F\x7F;F\x7FZ/3;2019-03-05;100,00;23,00;123,00;\x81\r\n");
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes);
        // The VAT import: read, split, converted and stored in its list.
        const auto split = SplitVatCsv(ReadVatCsvLines(bytes));
        ASSERT_TRUE(split.separatorFound);
        const auto converted = ConvertVatRows(split.rows, cols, [](const std::string&, const std::string&) {});
        ASSERT_EQ(converted.rows.size(), 1u);
        WriteVatInvoices(year.company, kVatListFile, converted.rows);
        const auto stored = ReadVatInvoices(year.company);
        ASSERT_EQ(stored.size(), 1u);
        for (const std::string* t : {&stored[0].symbolKl, &stored[0].nazwa1, &stored[0].faktura, &stored[0].nip})
            EXPECT_EQ(Outside(*t), "") << *t;
        EXPECT_TRUE(stored[0].faktura == "F Z/3") << stored[0].faktura;
        // The bank import: read and split into the staging rows (a zero byte makes
        // the file binary there).
        if (bytes.find('\0') != std::string::npos) continue;
        const auto bank = SplitBankStatement(ReadBankStatement(bytes).lines);
        ASSERT_TRUE(bank.separatorFound);
        for (const auto& row : bank.rows)
            for (const std::string& f : row) EXPECT_EQ(Outside(f), "") << f;
    }
    const auto letters = SplitVatCsv(ReadVatCsvLines(files.back()));
    EXPECT_EQ(letters.rows.at(0)[1], "FIRMA ŚŹśź ");
}

// A mark after line 2 of 4 still ends the file, and the import says so naming
// the line; an Excel 97-2003 file (0x1A at byte 7 of its signature) renamed
// .csv is no text file.
TEST(EndOfFileMark, ImportsNameTheLineAndRefuseABinarySignature) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    auto& c = qz::core::Ctx();
    {
        const std::string file = y.rq + "-PARAM-/FIRMA_KP_KW_IMP.CSV";
        WriteFile(file, "KP1;2019-05-15;A;1,00;\r\nKP2;2019-05-15;B;2,00;\r\n\x1A" "KP3;2019-05-15;C;3,00;\r\n"
                        "KP4;2019-05-15;D;4,00;\r\n");
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages messages;
        dialogs.ExpectOpenFile(file);
        messages.Expect(MessageKind::WarningOk, "Uwaga !", qz::shared::EndOfFileMarkText(3, file));
        ASSERT_TRUE(ReadCashFileIntoList(60));
        EXPECT_EQ(ReadImportLines(c.CompanyDataPath, *ImportListOf(60)).size(), 2u);
        // Blanks after the mark end the file without a word.
        WriteFile(file, "KP1;2019-05-15;A;1,00;\r\n\x1A\r\n");
        dialogs.ExpectOpenFile(file);
        messages.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true);
        ASSERT_TRUE(ReadCashFileIntoList(60));
    }
    c.DocumentGroupCode = 10;
    auto& dm = y.Open();
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    {
        const std::string path = WriteFile(y.rq + "-PARAM-/FV.CSV", "A;B;C;D;E;F\r\n1;2;3;4;5;6\r\n\x1A" "7;8;9;0;1;2\r\n");
        dialogs.ExpectOpenFile(path);
        messages.Expect(MessageKind::WarningOk, "Uwaga !", qz::shared::EndOfFileMarkText(3, path));
        TImpObrob1020HO w(dm);
        ASSERT_TRUE(w.FormCreate());
        messages.ExpectContaining(MessageKind::WarningOk, "Program szuka w pierwszym wierszu")
            .Expect(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
        w.FormShow();
        EXPECT_EQ(w.SplitRows().size(), 2u);
    }
    std::string xls("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    xls += std::string(504, '\0') + "FV;1;2;3;4;5;6\r\n";
    const std::string path = WriteFile(y.rq + "-PARAM-/EXCEL.CSV", xls);
    dialogs.ExpectOpenFile(path);
    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Wybrany plik nie jest plikiem tekstowym *.csv : \r" + path +
                        "\r\rNależy wygenerować plik *.csv z listą faktur.");
    TImpObrob1020HO w(dm);
    EXPECT_FALSE(w.FormCreate());
}
