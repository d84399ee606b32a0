/*
 * Checks the two inputs of a bank import: the column numbers remembered for each bank template,
 * and the reading of statement text into rows of cells. Templates live in a table in the company's
 * folder, which the first load creates and fills. Statement bytes are first read into lines and
 * then split into cells, and a problem can be reported at either stage.
 */
#include <gtest/gtest.h>

#include "imports/BankImportTables.h"
#include "imports/BankStatement.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "support/TempFolder.h"

using namespace qz::imports;

TEST(BankTemplates, FirstUseSeedsElevenRowsAndChoicesStayPerTemplateAndCompany) {
    qz::test::TempFolder a, b;
    EXPECT_EQ(LoadBankTemplate(a.Path(), kMillenium), (BankColumns{2, 6, 7, 10, 8, 9, 5}));
    {
        qz::db::Table t;
        t.Open(a.Path(), kBankTemplatesFile);
        EXPECT_EQ(t.RecordCount(), 11);
        int id = 0;
        // The ids run from 0 to 10 without a gap; a template constant is itself the key of its
        // row, as the FindKey below relies on.
        for (t.First(); !t.Eof(); t.Next()) EXPECT_EQ(t.FieldByName("ID").AsInt(), id++);
    }
    EXPECT_EQ(LoadBankTemplate(a.Path(), kAlior), (BankColumns{5, 1, 10, 20, 9, 0, 14}));
    EXPECT_EQ(LoadBankTemplate(a.Path(), kTpay), (BankColumns{11, 10, 17, 15, 5, 0, 0}));

    BankColumns mine = LoadBankTemplate(a.Path(), kOtherBanks);
    EXPECT_EQ(mine, BankColumns{});
    mine.account = 3;
    SaveBankTemplate(a.Path(), kOtherBanks, mine);
    EXPECT_EQ(LoadBankTemplate(a.Path(), kOtherBanks).account, 3);
    EXPECT_EQ(LoadBankTemplate(b.Path(), kOtherBanks).account, 0);  // another company keeps its own

    // A template whose row was deleted gets a row with no columns on its next choice.
    {
        qz::db::Table t;
        t.Open(a.Path(), kBankTemplatesFile);
        ASSERT_TRUE(t.FindKey({qz::db::Value(kPayPal)}));
        t.Delete();
    }
    // The seeded columns do not come back for a deleted row. The load also writes the row again,
    // which brings the count from 10 back to 11.
    EXPECT_EQ(LoadBankTemplate(a.Path(), kPayPal), BankColumns{});
    qz::db::Table t;
    t.Open(a.Path(), kBankTemplatesFile);
    EXPECT_EQ(t.RecordCount(), 11);
}

TEST(BankStatementReading, LabelsMarksAndBothEncodings) {
    // The leading label is dropped, while the same words in capitals stay as text.
    EXPECT_EQ(CleanBankLine("Rachunek nadawcy: 12 3456 RACHUNEK NADAWCY: 7"), "12 3456 RACHUNEK NADAWCY: 7");
    EXPECT_EQ(CleanBankLine("x;Rachunek kontrahenta: 11 2222;Nazwa i adres kontrahenta: Jan"),
              "X;[RK:]11 2222;[NK:]JAN");

    // The semicolon inside the quotes does not split the cell and is dropped from its text. The
    // reader is not told the encoding, so both byte forms must give equal rows.
    const std::string utf8 = "2019-05-02;\"Zapłata za fakturę; FV 1/05\";-100,00;A;B;C\r\n";
    const auto fromUtf8 = SplitBankStatement(ReadBankStatement(utf8).lines);
    const auto from1250 = SplitBankStatement(ReadBankStatement(qz::os::ToCp1250(utf8)).lines);
    ASSERT_EQ(fromUtf8.rows.size(), 1u);
    EXPECT_EQ(fromUtf8.rows[0][1], "ZAPŁATA ZA FAKTURĘ FV 1/05 ");
    EXPECT_EQ(fromUtf8.rows, from1250.rows);

    // The explicit length of 11 keeps the two zero bytes, which would otherwise end the string
    // after four characters.
    EXPECT_EQ(ReadBankStatement(std::string("\x89PNG\0\0;;;;;", 11)).problem, BankReadProblem::Binary);
    EXPECT_FALSE(SplitBankStatement(ReadBankStatement("\r\n\r\n").lines).separatorFound);

    // Columns are cut to their widths, not the lines.
    const std::string longText(200, 'X');
    const auto cut = SplitBankStatement({longText + ";" + longText + ";" + longText + ";1;2;3"});
    ASSERT_EQ(cut.rows.size(), 1u);
    // Each column has its own limit: the same 200 characters are cut to 100 in the first and 150
    // in the third.
    EXPECT_EQ(cut.rows[0][0].size(), 100u);
    EXPECT_EQ(cut.rows[0][2].size(), 150u);
}
