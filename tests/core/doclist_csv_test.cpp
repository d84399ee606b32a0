// The CSV export of the month's posted documents with their entries, against a
// file written by hand: Windows-1250, CR LF, the exact heading, unposted
// documents left out with one box each, amounts with a decimal comma.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/DocumentList.h"
#include "doclist_support.h"
#include "platform/os/Launch.h"
#include "platform/os/Text.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using namespace qz::core;
using qz::test::Doc;
using qz::test::Entry;
using qz::ui::MessageKind;

namespace {

// Binary mode keeps the CR LF pairs as they are on disk, so two files can be compared byte for
// byte. A file that can't be opened gives an empty string, which is why the first test asserts
// that the written file exists before comparing it.
std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class DocListCsv : public qz::test::DocListYear {
protected:
    // Three documents of March and one of February. Only 20-03-00001 has its posted flag at 0. The
    // semicolons, quotation marks and Polish letters in the texts put the field quoting and the
    // code page to the test.
    void AddMarch() {
        Add({{1, "10-03-00001", "2019-03-05", 1, 1, "+", 1234.5, "Sprzedaż; towarów & \"usług\"", "KOWALSKI",
              "FV;12/03", "2019-03-05", 1000, 230, 4.5},
             {2, "20-03-00001", "2019-03-10", 2, 0, "?", 99.99, "Zakup", "NOWAK", "Z/1", "2019-03-10"},
             {3, "40-03-00002", "2019-03-20", 3, 1, "+", -50.25, "Korekta", "", "", "2019-03-20", 0.1, 0, 0.2},
             {4, "10-02-00001", "2019-02-27", 1, 1, "+", 10, "Luty", "", "", "2019-02-27"}},
            {{"10-03-00001", 1, "200-01", "", 1234.5, "Należność od \"Kowalskiego\""},
             {"10-03-00001", 2, "", "700", 1004.5, "Przychód; netto"},
             {"10-03-00001", 3, "", "224", 230, "VAT należny"},
             {"20-03-00001", 1, "402", "", 99.99, "Zakup"},
             {"40-03-00002", 1, "490", "", -50.25, "Storno& kosztów"}});
        // The February document drops out here, so the register counts 3 rows, not 4, when the
        // export starts.
        FilterDocumentsToMonth(Reg(), Ctx());
    }
};

TEST_F(DocListCsv, PostedDocumentsOfTheFilteredMonthMatchTheHandWrittenFile) {
    AddMarch();
    std::vector<std::string> opened;
    // The hook writes to the local vector through a reference, so it must not stay installed once
    // the test has ended.
    auto previous = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::string dokumenty = year.rq + "Dokumenty";
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        // One box only: the two other March documents have their posted flag at 1.
        messages.Expect(MessageKind::InformationOk, "Uwaga !",
                        "Niezaksięgowany dowód : 20-03-00001\rPozycja nie zostanie uwzględniona w zestawieniu.");
        // The operator types the name in lower case; it is opened upper-cased.
        dialogs.ExpectOpenFile(dokumenty + "/rejnot-qz-firma.csv");
        EXPECT_TRUE(ExportPostedDocumentsCsv(Reg(), Entries(), Ctx()));
        ASSERT_EQ(dialogs.FileRequests().size(), 1u);
        const auto& req = dialogs.FileRequests()[0];
        EXPECT_EQ(req.fileName, "RejNot-QZ-FIRMA.csv");
        EXPECT_EQ(req.defaultExtension, "csv");
        EXPECT_EQ(req.filter, "Nazwa pliku | *.csv*");
    }
    qz::os::SetOpenHook(previous);

    // The file is expected under the name the export proposed, not the lower-case one the dialog
    // answered; on a case-sensitive file system these are two different files.
    const std::filesystem::path written = std::filesystem::path(dokumenty) / "RejNot-QZ-FIRMA.csv";
    ASSERT_TRUE(std::filesystem::exists(written));
    EXPECT_EQ(ReadBytes(written), ReadBytes(qz::test::Fixture("core/doclist/RejNot-QZ-FIRMA.csv")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("RejNot-QZ-FIRMA.csv"), std::string::npos) << opened[0];
    // The list keeps its month and its focused row.
    EXPECT_EQ(Reg().RecordCount(), 3);
}

TEST_F(DocListCsv, NothingPostedGivesOnlyTheHeadingAndCancelOpensNothing) {
    // The marks are "-" and "+", yet both documents are left out: the flag of 0 decides, not the
    // mark.
    Add({{1, "20-03-00001", "2019-03-10", 1, 0, "-", 5, "A"}, {2, "20-03-00002", "2019-03-11", 2, 0, "+", 6, "B"}});
    FilterDocumentsToMonth(Reg(), Ctx());
    auto previous = qz::os::SetOpenHook([](const std::string&) {
        ADD_FAILURE() << "nothing may be opened";
        return true;
    });
    {
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        messages.ExpectContaining(MessageKind::InformationOk, "Niezaksięgowany dowód : 20-03-00001");
        messages.ExpectContaining(MessageKind::InformationOk, "Niezaksięgowany dowód : 20-03-00002");
        // No name chosen stands for Cancel. The export still returns true, and the file with the
        // heading is there, since cancelling only skips the opening.
        dialogs.ExpectOpenFile(std::nullopt);
        EXPECT_TRUE(ExportPostedDocumentsCsv(Reg(), Entries(), Ctx()));
    }
    qz::os::SetOpenHook(previous);
    // The heading in the source is converted before the comparison, because the file is in
    // Windows-1250.
    const std::string header = std::string(CsvHeader) + "\r\n";
    EXPECT_EQ(ReadBytes(PostedDocumentsCsvPath(Ctx())), qz::os::ToCp1250(header));
}

TEST_F(DocListCsv, EmptyListOrFailedDataWriteNoFile) {
    Add({{1, "20-02-00001", "2019-02-10", 1, 1, "+", 5, "A"}});
    FilterDocumentsToMonth(Reg(), Ctx());  // March: no row
    qz::test::ScriptedMessages messages;
    EXPECT_FALSE(ExportPostedDocumentsCsv(Reg(), Entries(), Ctx()));
    // With the filter off the February row is back, so the second refusal can only come from the
    // failed data engine, not from an empty list.
    Reg().SetFiltered(false);
    Ctx().DataEngineFailed = true;
    EXPECT_FALSE(ExportPostedDocumentsCsv(Reg(), Entries(), Ctx()));
    EXPECT_FALSE(std::filesystem::exists(PostedDocumentsCsvPath(Ctx())));
}

TEST(DocListCsvAmount, ShortestTextWithDecimalComma) {
    EXPECT_EQ(CsvAmount(1234.50), "1234,5");
    EXPECT_EQ(CsvAmount(100), "100");
    // As a double this sum is 0.30000000000000004, so the amount has to be rounded before its
    // shortest text is taken. The negative zero below must likewise lose its sign.
    EXPECT_EQ(CsvAmount(0.1 + 0.2), "0,3");
    EXPECT_EQ(CsvAmount(-0.01), "-0,01");
    EXPECT_EQ(CsvAmount(1234567.89), "1234567,89");
    EXPECT_EQ(CsvAmount(-0.0), "0");
}

TEST(DocListExportName, OnlyTheBaseNameIsUpperCased) {
    EXPECT_EQ(UpperCaseBaseName("/tmp/dokumenty/rejestry.xlsx"), "/tmp/dokumenty/REJESTRY.xlsx");
    // A name without a folder works too, and letters of more than one byte, such as "ż" and "ó",
    // need more than an ASCII conversion.
    EXPECT_EQ(UpperCaseBaseName("noty żółte.xls"), "NOTY ŻÓŁTE.xls");
}

}  // namespace
