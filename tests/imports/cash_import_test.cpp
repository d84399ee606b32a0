// The cash (KP/KW) and exchange-difference (NBP) files read into their lists,
// and the lists' posting into the open document.
#include <gtest/gtest.h>

#include <fstream>

#include <QCheckBox>
#include <QPushButton>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "imports/CashImport.h"
#include "imports/ImportLists.h"
#include "imports/ImportPosting.h"
#include "imports/TBankImpO.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::imports;
using qz::ui::MessageKind;

namespace {

// One input line and the row expected of it. When row is false the check ends after the row count,
// so the remaining fields are never compared and can stay empty.
struct LineCase {
    const char* line;
    // Picks the rules of the exchange file instead of the cash file: both sides are then filled,
    // while a cash row fills one at most.
    bool exchange;
    bool row;  // the line makes a row
    const char* document;
    // Compared as text in the form the file wrote it: 15.01.2019 stays 15.01.2019 and is not
    // turned into 2019-01-15 at this stage.
    const char* date;
    const char* opis1;
    const char* opis2;
    // The amount without its sign: -12,34 is expected as 12.34, since the direction is carried by
    // wn and ma alone.
    double kwota;
    // For a cash row with an amount, one of the two sides holds the cash account and the other is
    // empty. With the amount lost, as in the KP4 case, both are empty, which differs from an
    // amount written as 0.
    const char* wn;
    const char* ma;
};

// Each string becomes one CRLF line, so its position in the list plus one is the line number a
// message should name. The text is converted from UTF-8 to Windows-1250 on the way out.
void WriteFile(const std::string& path, const std::vector<std::string>& lines) {
    // Binary mode keeps the written "\r\n" as it is; in text mode Windows would expand the "\n"
    // again and the file would hold "\r\r\n".
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : lines) out << qz::os::ToCp1250(l) << "\r\n";
}

}  // namespace

// Feeds single lines straight to the line reader, without a file, its encoding or its quotes. Each
// case is read alone, so a failure points at one rule.
TEST(CashFileLines, TableOfCases) {
    const LineCase cases[] = {
        // A payment: the cash account on the credit side.
        {"KW1;2019-01-15;WYPLATA;150,00;", false, true, "KW1", "2019-01-15", "WYPLATA", "", 150, "", "100-"},
        // A receipt: the cash account on the debit side; letters upper-cased.
        {"kp1;15.01.2019;wpłata zaliczki;150,00;raty;", false, true, "KP1", "15.01.2019", "WPŁATA ZALICZKI", "RATY",
         150, "100-", ""},
        // Amount 0 puts the cash account on the credit side.
        {"KP2;2019-01-15;ZERO;0;", false, true, "KP2", "2019-01-15", "ZERO", "", 0, "", "100-"},
        // Blanks inside the document, date and amount go, those of the description stay.
        {"KP 3; 2019-01-15 ;OPIS Z BLANKAMI;1 234,56;", false, true, "KP3", "2019-01-15", "OPIS Z BLANKAMI", "",
         1234.56, "100-", ""},
        // No-break and narrow no-break spaces between thousands go too.
        {"KP6;2019-01-15;TYSIACE;1\u00a0234\u202f567,00;", false, true, "KP6", "2019-01-15", "TYSIACE", "",
         1234567, "100-", ""},
        // The last field without its ";" is lost; so is a missing amount.
        {"KP4;2019-01-15;BEZ KWOTY;12,00", false, true, "KP4", "2019-01-15", "BEZ KWOTY", "", 0, "", ""},
        // Twelve fields: the first five are taken.
        {"KP5;2019-01-15;A;1,00;B;6;7;8;9;10;11;12;", false, true, "KP5", "2019-01-15", "A", "B", 1, "100-", ""},
        // No ";" at all: no row.
        {"ZWYKLY TEKST", false, false, "", "", "", "", 0, "", ""},
        // Exchange differences: the sign chooses the sides.
        {"KURS;2019-01-31;ROZNICA;-12,34;", true, true, "KURS", "2019-01-31", "ROZNICA", "", 12.34, "130-05", "750-02"},
        {"KURS;2019-01-31;ROZNICA;12,34;", true, true, "KURS", "2019-01-31", "ROZNICA", "", 12.34, "751-04", "130-05"},
        {"KURS;2019-01-31;ROZNICA;0,004;", true, true, "KURS", "2019-01-31", "ROZNICA", "", 0.004, "130-05", "750-02"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        // "100" is the cash account and "130" the one for exchange differences. They show up in
        // the results as "100-" and "130-05", while 750-02 and 751-04 come from neither argument.
        const auto r = ReadCashLines({k.line}, k.exchange, "100", "130");
        // Lines are numbered from 1, so 0 means that no line stopped the reading.
        EXPECT_EQ(r.badLine, 0);
        // ASSERT rather than EXPECT, because rows[0] is read below and must exist. A failure here
        // also ends the test, leaving the later cases unrun.
        ASSERT_EQ(r.rows.size(), k.row ? 1u : 0u);
        if (!k.row) continue;
        const auto& row = r.rows[0];
        EXPECT_EQ(row.document, k.document);
        EXPECT_EQ(row.dataTr, k.date);
        EXPECT_EQ(row.opis1, k.opis1);
        EXPECT_EQ(row.opis2, k.opis2);
        // The tolerance is far below a grosz, so the case of 0,004 would fail if the reader
        // rounded it to 0.
        EXPECT_NEAR(row.kwota, k.kwota, 1e-9);
        EXPECT_EQ(row.wn, k.wn);
        EXPECT_EQ(row.ma, k.ma);
        EXPECT_EQ(row.wyb, 0);
    }
    // Empty lines make no row but count as lines of the file.
    const auto r = ReadCashLines({"KP1;2019-01-15;A;1,00;", "", "KP2;2019-01-15;B;X1;"}, false, "100", "130");
    // X1 sits on the third line, after one good line and an empty one. Counting only the filled
    // lines would give 2.
    EXPECT_EQ(r.badLine, 3);
    EXPECT_EQ(r.badAmount, "X1");
    // One bad amount voids the whole reading: the good KP1 line before it is not handed back
    // either.
    EXPECT_TRUE(r.rows.empty());
}

// Whole files, as bytes: quotes, encodings, a byte-order mark, blanks kept, and
// the lines that cannot be read named by number.
TEST(CashFiles, TableOfFiles) {
    // A whole file as raw bytes, with its expected rows and the numbers of the lines that give
    // none. The bytes are spelled out per case because the encoding and any byte-order mark are
    // part of what is tested.
    struct FileCase {
        const char* name;
        std::string bytes;
        bool exchange;
        std::vector<StagedBankLine> rows;  // document, date, opis1, kwota, opis2, wn, ma compared
        std::vector<int> unread;
    };
    // The arguments follow the order of the fields in the file, then the two sides. Most are plain
    // strings, so two swapped ones still compile and only show as a failed comparison.
    auto row = [](const char* document, const char* date, const char* opis1, double kwota, const char* opis2,
                  const char* wn, const char* ma) {
        StagedBankLine r;
        r.document = document;
        r.dataTr = date;
        r.opis1 = opis1;
        r.kwota = kwota;
        r.opis2 = opis2;
        r.wn = wn;
        r.ma = ma;
        return r;
    };
    // "ÓŁ" and "ĘŻ" of Windows-1250 happen to be valid UTF-8; the second line is not.
    const std::string cp =
        qz::os::ToCp1250("KW1;2019-01-15;SPÓŁKA JAWNA;150,00;MĘŻCZYZNA;\r\nKP2;2019-01-16;ZAPŁATA;1,00;;\r\n");
    // A Windows-1250 case with a byte-order mark joins the mark after the conversion, so that its
    // three bytes reach the reader unchanged. In the control-character case \x01, the tab and \x1F
    // each turn into one blank, which gives "WP LATA A" and "X " with its blank at the end; KP2
    // behind \x1A yields neither a row nor an unread line.
    const std::vector<FileCase> cases = {
        {"an unclosed quote is no quote",
         "KP1;2019-01-15;\"WPLATA;150,00;X;\r\n",
         false,
         {row("KP1", "2019-01-15", "WPLATA", 150, "X", "100-", "")},
         {}},
        {"a quoted description keeps its separator",
         "KP1;2019-01-15;\"WPLATA;ZALICZKA\";150,00;X;\r\n",
         false,
         {row("KP1", "2019-01-15", "WPLATA;ZALICZKA", 150, "X", "100-", "")},
         {}},
        {"a line beginning with a quote",
         "\"KW2;2019-01-15;WYPLATA;20,00;\r\n",
         false,
         {row("KW2", "2019-01-15", "WYPLATA", 20, "", "", "100-")},
         {}},
        {"Windows-1250 letters that look like UTF-8",
         cp,
         false,
         {row("KW1", "2019-01-15", "SPÓŁKA JAWNA", 150, "MĘŻCZYZNA", "", "100-"),
          row("KP2", "2019-01-16", "ZAPŁATA", 1, "", "100-", "")},
         {}},
        {"a byte-order mark before a Windows-1250 first line",
         "\xEF\xBB\xBF" + qz::os::ToCp1250("KW1;2019-01-15;WYPŁATA;20,00;;\r\n"),
         false,
         {row("KW1", "2019-01-15", "WYPŁATA", 20, "", "", "100-")},
         {}},
        {"UTF-8 with its byte-order mark",
         "\xEF\xBB\xBFKW1;2019-01-15;SPÓŁKA;1,00;;\n",
         false,
         {row("KW1", "2019-01-15", "SPÓŁKA", 1, "", "", "100-")},
         {}},
        {"Central-European names in Windows-1250, upper-cased in every language",
         qz::os::ToCp1250("KW1;2019-01-15;KNĚŽMOST;1,00;RÂŞNOV;\r\nKP2;2019-01-16;Müller GmbH;2,00;Vôľa s.r.o.;\r\n"),
         false,
         {row("KW1", "2019-01-15", "KNĚŽMOST", 1, "RÂŞNOV", "", "100-"),
          row("KP2", "2019-01-16", "MÜLLER GMBH", 2, "VÔĽA S.R.O.", "100-", "")},
         {}},
        {"two UTF-8 files joined: the inner byte-order mark goes, an Arabic comma is no letter",
         "\xEF\xBB\xBFKP1;2019-01-15;Zapłata;1,00;;\r\n\xEF\xBB\xBFKP3;2019-01-16;Zapłata Samsung، LG;2,00;;\r\n",
         false,
         {row("KP1", "2019-01-15", "ZAPŁATA", 1, "", "100-", ""),
          row("KP3", "2019-01-16", "ZAPŁATA SAMSUNG، LG", 2, "", "100-", "")},
         {}},
        {"descriptions keep their runs of blanks",
         "KURS;2019-01-31;  A  B ;-1,00; C   D;\r\n",
         true,
         {row("KURS", "2019-01-31", "  A  B ", 1, " C   D", "130-05", "750-02")},
         {}},
        {"control characters become blanks and the end-of-file mark ends the file",
         "KP1;2019-01-15;WP\x01LATA\tA;1,00;X\x1F;\r\n\x1A" "KP2;2019-01-15;B;2,00;\r\n",
         false,
         {row("KP1", "2019-01-15", "WP LATA A", 1, "X ", "100-", "")},
         {}},
        {"lines that cannot be read are named",
         "KP1;2019-01-15;A;1,00;\r\nSUMA 1,00\r\n\r\n\"KP2;2019-01-15;B\"\r\nKP3;2019-01-15;C;2,00;\r\n",
         false,
         {row("KP1", "2019-01-15", "A", 1, "", "100-", ""), row("KP3", "2019-01-15", "C", 2, "", "100-", "")},
         {2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = ReadCashFile(c.bytes, c.exchange, "100", "130");
        // A line without usable fields is a lesser matter than a bad amount: it is listed in
        // unreadLines and the other rows are kept, while badLine stays 0.
        EXPECT_EQ(r.badLine, 0);
        EXPECT_EQ(r.unreadLines, c.unread);
        EXPECT_TRUE(r.cp1250Lines.empty());  // each file in one encoding
        // Must hold before the loop, which indexes r.rows by the expected count.
        ASSERT_EQ(r.rows.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const auto &got = r.rows[i], &want = c.rows[i];
            EXPECT_EQ(got.document, want.document);
            EXPECT_EQ(got.dataTr, want.dataTr);
            EXPECT_EQ(got.opis1, want.opis1);
            EXPECT_NEAR(got.kwota, want.kwota, 1e-9);
            EXPECT_EQ(got.opis2, want.opis2);
            EXPECT_EQ(got.wn, want.wn);
            EXPECT_EQ(got.ma, want.ma);
        }
    }
}

// Follows the list through a refused file, a declined replacement, an accepted one and a cancelled
// dialog. The steps build on each other: the KP9 row stored first has to survive until the
// accepted one.
TEST(CashList, ABadAmountNamesItsLineAndKeepsTheRows) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear year;
    auto& c = qz::core::Ctx();
    // Group 60 is the cash list; group 40, used at the end, is the exchange list with a table of
    // its own.
    const auto* cash = ImportListOf(60);
    StagedBankLine old;
    old.document = "KP9";
    old.opis1 = "STARA";
    old.kwota = 5;
    ReplaceImportLines(c.CompanyDataPath, *cash, {old});

    const std::string file = year.rq + "-PARAM-/FIRMA_KP_KW_IMP.CSV";
    WriteFile(file, {"KP1;2019-05-15;WPŁATA;10,00;", "KW1;2019-05-15;WYPŁATA;20,00;", "KW2;2019-05-15;ZŁA;2O,00;"});
    {
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages messages;
        // The answers are scripted before the call, because the dialog and the message are opened
        // inside ReadCashFileIntoList.
        dialogs.ExpectOpenFile(file);
        messages.Expect(MessageKind::Error, "Uwaga !",
                        "\"2O,00\" nie jest prawidłową kwotą.\r\rLinia nr 3 pliku :\r" + file +
                            "\r\rPlik nie został wczytany, lista pozostaje bez zmian.");
        EXPECT_FALSE(ReadCashFileIntoList(60));
        ASSERT_EQ(dialogs.FileRequests().size(), 1u);
        EXPECT_EQ(dialogs.FileRequests()[0].filter, "Nazwa pliku|*_KP_KW_IMP.csv");
        EXPECT_EQ(dialogs.FileRequests()[0].fileName, "*_KP_KW_IMP.CSV");
    }
    // Read back from the table, not from memory: KP9 alone shows that the failed file was rejected
    // before anything was written.
    auto rows = ReadImportLines(c.CompanyDataPath, *cash);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].document, "KP9");

    // A good file replaces the waiting row after the question; No keeps it.
    WriteFile(file, {"KP1;2019-05-15;WPŁATA;10,00;", "", "KW1;2019-05-15;WYPŁATA;20,00;"});
    {
        qz::test::ScriptedDialogs dialogs;
        qz::test::ScriptedMessages messages;
        dialogs.ExpectOpenFile(file).ExpectOpenFile(file);
        // The answers are used in order: No for the first call, Yes for the second. Both calls
        // read the same file, so only the answer decides whether the list changes.
        messages.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, false).Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true);
        EXPECT_FALSE(ReadCashFileIntoList(60));
        EXPECT_EQ(ReadImportLines(c.CompanyDataPath, *cash).size(), 1u);
        EXPECT_TRUE(ReadCashFileIntoList(60));
    }
    rows = ReadImportLines(c.CompanyDataPath, *cash);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_EQ(rows[1].document, "KW1");
    EXPECT_EQ(rows[1].ma, "100-");
    EXPECT_EQ(rows[0].opis1, "WPŁATA");

    // A cancelled dialog changes nothing.
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectOpenFile(std::nullopt);
    EXPECT_FALSE(ReadCashFileIntoList(40));
    // Nothing in this test has filled the exchange list, so its table would exist only if the
    // cancelled call had created it.
    EXPECT_FALSE(qz::db::Table::Exists(c.CompanyDataPath, kExchangeImportFile));
}

// Posts four cash rows into a document that holds one empty entry. It covers the reuse of that
// entry, the question for each row of another day and the date the new entries take.
TEST(CashList, PostsWithItsDescriptionAndAsksForEveryOtherDate) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear year;
    year.AddDocument(1, "60-05-00001-KSA", "2019-05-15");
    year.AddEntries({{1, "60-05-00001-KSA", "", "", 0.0}}, "2019-05-15");
    auto& dm = year.Open("60-05-00001-KSA");
    auto& c = qz::core::Ctx();
    // The context has to describe the opened document before posting: its number and date, and the
    // one entry already there as both the last key and the line count.
    c.CurrentDocumentNumber = "60-05-00001-KSA";
    c.DocumentDate = "2019-05-15";
    c.LastEntryId = 1;
    c.EntryLineCounter = 1;
    // KP1 carries the document's own day in another notation, 15.05.2019 against 2019-05-15, so no
    // question is scripted for it. The other three rows fall on later days.
    const auto rows = ReadCashLines({"KP1;15.05.2019;WPŁATA;10,00;", "KW1;16.05.2019;WYPŁATA;20,00;",
                                     "KW2;16.05.2019;DRUGA;30,00;", "KW3;2019-05-17;TRZECIA;40,00;"},
                                    false, "100", "130")
                          .rows;
    // Stored before the window is built, since its Lines() are expected to hold the four rows
    // right after construction.
    ReplaceImportLines(c.CompanyDataPath, *ImportListOf(60), rows);

    qz::test::ScriptedMessages messages;
    TBankImpO list(dm, nullptr, 60);
    // The same class serves both lists; the group number 60 gives it this name, caption and button
    // text, and 40 gives the name TNbpO.
    EXPECT_EQ(list.objectName(), "TKasaImpO");
    EXPECT_EQ(list.windowTitle(), "Import KASA");
    EXPECT_EQ(list.ReadButton()->text(), "&Czytaj KP/KW");
    ASSERT_EQ(list.Lines().size(), 4u);
    list.AllBox()->click();
    // Each row of another date is asked about, without the bank list's second question.
    messages.Expect(MessageKind::WarningYesNo, "Uwaga różne daty !",
                    "Data importowanej transakcji : 2019-05-16\rData księgowania dowodu :2019-05-15\rCzy chcesz "
                    "dodać transakcję z innego dnia niż data księgowania ?",
                    true)
        .Expect(MessageKind::WarningYesNo, "Uwaga różne daty !", {}, false)
        .Expect(MessageKind::WarningYesNo, "Uwaga różne daty !", {}, true);
    list.PostButton()->click();
    EXPECT_TRUE(list.Lines().empty());  // the declined row goes with the posted ones
    // KP1 takes key 1, KW1 gets 2, the declined KW2 uses up no key, and KW3 gets 3.
    EXPECT_EQ(c.LastEntryId, 3);  // the empty first entry is filled under its own key
    // The field checks below read the row found here, so a failed search must end the test.
    ASSERT_TRUE(dm.cdsNotyT.Locate("IDNOTY", {qz::db::Value(1)}));
    EXPECT_EQ(dm.cdsNotyT.FieldByName("OPIS").AsString(), "KP1 / WPŁATA");
    EXPECT_EQ(dm.cdsNotyT.FieldByName("KONTO1").AsString(), "100-");
    EXPECT_EQ(dm.cdsNotyT.FieldByName("LP").AsInteger(), 1);
    ASSERT_TRUE(dm.cdsNotyT.Locate("IDNOTY", {qz::db::Value(3)}));
    EXPECT_EQ(dm.cdsNotyT.FieldByName("OPIS").AsString(), "KW3 / TRZECIA");
    EXPECT_EQ(dm.cdsNotyT.FieldByName("KONTO2").AsString(), "100-");
    EXPECT_DOUBLE_EQ(dm.cdsNotyT.FieldByName("KWOTA").AsFloat(), 40);
    // The entry takes the document's date, although its row was dated 2019-05-17 and the operator
    // agreed to post it.
    EXPECT_EQ(dm.cdsNotyT.FieldByName("DATA").AsString(), "2019-05-15");
}

// Goes through the window's own button, where the cash test above called the reading function
// directly. It also checks that posting is possible only once there are rows.
TEST(ExchangeList, ReadsThroughItsButton) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear year;
    auto& dm = year.Open();
    auto& c = qz::core::Ctx();
    const std::string file = year.rq + "-PARAM-/FIRMA_NBP_IMP.CSV";
    WriteFile(file, {"KURS;31.05.2019;ROZNICA;-12,34;", "RAZEM 0,00", "KURS;31.05.2019;ROZNICA;12,34;"});
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    // The line without fields is named; the others are read.
    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Linie bez pól zakończonych znakiem \";\" nie zostały wczytane.\r\rLinia nr 2 pliku :\r" + file);
    // The window opens on a list that has no table yet, so it starts empty and with posting
    // disabled.
    TBankImpO list(dm, nullptr, 40);
    EXPECT_EQ(list.objectName(), "TNbpO");
    EXPECT_FALSE(list.PostButton()->isEnabled());
    dialogs.ExpectOpenFile(file);
    list.ReadButton()->click();
    EXPECT_EQ(dialogs.FileRequests().at(0).filter, "Nazwa pliku|*_NBP_IMP.csv");
    EXPECT_EQ(dialogs.FileRequests().at(0).initialFolder, qz::os::JoinPath(c.RqRootFolder, "-PARAM-"));
    ASSERT_EQ(list.Lines().size(), 2u);
    EXPECT_TRUE(list.PostButton()->isEnabled());
    EXPECT_EQ(list.Lines()[0].wn, "130-05");
    EXPECT_EQ(list.Lines()[1].wn, "751-04");
    EXPECT_TRUE(qz::db::Table::Exists(c.CompanyDataPath, kExchangeImportFile));
}

// An amount no table holds to the grosz stops the file at its line.
TEST(CashFiles, AmountsOfTenTrillionAndAboveAreRefusedNamingTheLine) {
    // The limit applies to the size whatever the sign, and to amounts with or without decimals.
    for (const char* big : {"10000000000000,00", "-10000000000000", "1000000000000000000"}) {
        SCOPED_TRACE(big);
        const auto r = ReadCashFile(std::string("KP1;2019-01-15;A;1,00;;\r\nKP2;2019-01-15;B;") + big + ";;\r\n", false,
                                    "100", "130");
        EXPECT_EQ(r.badLine, 2);
        EXPECT_EQ(r.badAmount, big);
        // Tells a readable number that is too large apart from text that is no amount; badAmount
        // holds the file's wording in both cases.
        EXPECT_TRUE(r.badTooLarge);
        EXPECT_TRUE(r.rows.empty());
    }
    // One grosz below the limit of 10000000000000,00, so the largest amount in whole grosze that
    // is still accepted.
    const auto fits = ReadCashFile("KP1;2019-01-15;A;9999999999999,99;;\r\n", false, "100", "130");
    EXPECT_EQ(fits.badLine, 0);
    ASSERT_EQ(fits.rows.size(), 1u);
}
