#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/Text.h"
#include "shared/CsvSplit.h"

using qz::shared::CsvVariant;
using Lines = std::vector<std::string>;
using Row = std::vector<std::string>;

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

TEST(CsvSplit, SeparatorDetection) {
    struct Case {
        const char* name;
        Lines lines;
        CsvVariant variant;
        char sep;
        int count;
    };
    const std::vector<Case> cases = {
        {"four ; do not qualify", {"A;B;C;D;E,F,G,H,I,J,K"}, CsvVariant::Bank, ',', 6},
        {"; tried before ,", {"A;B;C;D;E;F" + Repeat(",X", 20)}, CsvVariant::Bank, ';', 5},
        {"bank scans on to the header", {"WYCIAG NR 5", "A;B;C;D;E;F;G;H;I"}, CsvVariant::Bank, ';', 8},
        {"plain looks at the first line only", {"WYCIAG NR 5", "A;B;C;D;E;F;G;H;I"}, CsvVariant::Plain, 0, 0},
        {"pipe", {"1|2|3|4|5|6"}, CsvVariant::Plain, '|', 5},
        {"tab", {"1\t2\t3\t4\t5\t6"}, CsvVariant::Bank, '\t', 5},
        {"quoted separators do not count", {"\"A;B;C;D\";E;F;G;H"}, CsvVariant::Bank, 0, 0},
        {"no lines", {}, CsvVariant::Bank, 0, 0},
    };
    for (const auto& c : cases) {
        const auto s = qz::shared::DetectSeparator(c.lines, c.variant);
        EXPECT_EQ(s.sep, c.sep) << c.name;
        EXPECT_EQ(s.count, c.count) << c.name;
    }
}

TEST(CsvSplit, RecordFields) {
    struct Case {
        const char* name;
        std::string record;
        char sep;
        CsvVariant variant;
        Row fields;
    };
    const std::vector<Case> cases = {
        {"bank: quoted text keeps its separator as a blank", "1;\"ALA;MA\";3", ';', CsvVariant::Bank, {"1", "ALA MA ", "3"}},
        {"bank: quoted number keeps its comma", "1;\"12,50\";3", ';', CsvVariant::Bank, {"1", "12,50 ", "3"}},
        {"bank: quoted number with , separator stays one field", "1,\"12,50\",3", ',', CsvVariant::Bank,
         {"1", "12,50 ", "3"}},
        {"bank: two quotes stand for one", "\"SKLEP \"\"ZORZA\"\"\";2", ';', CsvVariant::Bank, {"SKLEP \"ZORZA\" ", "2"}},
        {"plain: quotes dropped", "1;\"ALA;MA\";\"12,50\";X\"Y", ';', CsvVariant::Plain, {"1", "ALA;MA", "12,50", "XY"}},
        {"last field after the separator", "A;B;X", ';', CsvVariant::Bank, {"A", "B", "X"}},
        {"trailing separator leaves an empty column", "A;B;", ';', CsvVariant::Bank, {"A", "B", ""}},
        {"blanks squeezed, leading dropped", "  A   B  ;   ;C", ';', CsvVariant::Plain, {"A B ", "", "C"}},
        {"quote inside an unquoted bank field is kept", "5\" DYSK;2", ';', CsvVariant::Bank, {"5\" DYSK", "2"}},
        {"unclosed quote runs to the end", "1;\"ALA;MA", ';', CsvVariant::Bank, {"1", "ALA MA"}},
    };
    for (const auto& c : cases) EXPECT_EQ(qz::shared::SplitRecord(c.record, c.sep, c.variant), c.fields) << c.name;
}

TEST(CsvSplit, ThirtyFieldsKeepTwentyFive) {
    std::string line = "F1";
    for (int i = 2; i <= 30; ++i) line += ";F" + std::to_string(i);
    const auto fields = qz::shared::SplitRecord(line, ';', CsvVariant::Bank);
    ASSERT_EQ(fields.size(), 25u);
    EXPECT_EQ(fields.back(), "F25");
}

TEST(CsvSplit, JoiningOfBrokenRecords) {
    // A title without separators is joined to the header; a record broken inside a
    // quoted description is joined to its rest; a last short record stays a row.
    const Lines lines = {"WYCIAG", "A;B;C;D;E;F", "1;2;\"OPIS", "DALEJ\";4;5;6", "7;8"};
    const auto t = qz::shared::SplitCsv(lines, CsvVariant::Bank);
    EXPECT_EQ(t.separator.sep, ';');
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0], (Row{"WYCIAGA", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(t.rows[1], (Row{"1", "2", "OPISDALEJ ", "4", "5", "6"}));
    EXPECT_EQ(t.rows[2], (Row{"7", "8"}));
}

TEST(CsvSplit, NoSeparatorGivesNoRows) {
    const auto t = qz::shared::SplitCsv({"ALA MA KOTA", "1;2;3"}, CsvVariant::Bank);
    EXPECT_EQ(t.separator.sep, 0);
    EXPECT_TRUE(t.rows.empty());
}

TEST(CsvSplit, ReadingDecodesEachLineAndDropsTheBom) {
    const std::string utf8 = "ZAP\xC5\x81" "ATA;\xC3\x93SEMKA";   // ZAPŁATA;ÓSEMKA
    const std::string cp1250 = qz::os::ToCp1250(utf8);
    ASSERT_NE(cp1250, utf8);
    const std::string long_ = Repeat("X", 700);
    const std::string file = "\xEF\xBB\xBF" + utf8 + "\r\n\r\n" + cp1250 + "\n" + long_ + "\r";
    const auto lines = qz::shared::ReadCsvLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], utf8);
    EXPECT_EQ(lines[1], utf8);
    EXPECT_EQ(lines[2].size(), 700u);  // never cut
    EXPECT_TRUE(qz::shared::ReadCsvLines("\n\r\n\r").empty());
    EXPECT_TRUE(qz::shared::LooksBinary(std::string("PK\x03\x04\0\0", 6)));
    EXPECT_FALSE(qz::shared::LooksBinary(file));
}
