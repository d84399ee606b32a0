#include <gtest/gtest.h>

#include <chrono>

#include <cmath>
#include <string>
#include <vector>

#include "platform/os/Text.h"
#include "shared/CsvSplit.h"
#include "support/HostileInput.h"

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
        // In a quoted text a comma between digits is a decimal comma: "12 50" would read as 1250.
        {"bank: quoted amount with its currency keeps its comma", "1;\"1 234,56 ZŁ\";\"FV 1,2;3\"", ';',
         CsvVariant::Bank, {"1", "1 234,56 ZŁ ", "FV 1,2 3 "}},
        {"bank: the same with , separator", "1,\"-12,50 PLN\",\"A,B\"", ',', CsvVariant::Bank,
         {"1", "-12,50 PLN ", "A B "}},
        // A comma with a digit on one side only stays too, for the amount to be judged as written.
        {"bank: quoted amounts with a comma beside one digit", "\",50 PLN\";\"-,50 PLN\";\"PLN ,50\";\"12, 50 PLN\"",
         ';', CsvVariant::Bank, {",50 PLN ", "-,50 PLN ", "PLN ,50 ", "12, 50 PLN "}},
        {"bank: two quotes stand for one", "\"SKLEP \"\"ZORZA\"\"\";2", ';', CsvVariant::Bank, {"SKLEP \"ZORZA\" ", "2"}},
        {"plain: quotes dropped", "1;\"ALA;MA\";\"12,50\";X\"Y", ';', CsvVariant::Plain, {"1", "ALA;MA", "12,50", "XY"}},
        {"last field after the separator", "A;B;X", ';', CsvVariant::Bank, {"A", "B", "X"}},
        {"trailing separator leaves an empty column", "A;B;", ';', CsvVariant::Bank, {"A", "B", ""}},
        {"blanks squeezed, leading dropped", "  A   B  ;   ;C", ';', CsvVariant::Plain, {"A B ", "", "C"}},
        {"quote inside an unquoted bank field is kept", "5\" DYSK;2", ';', CsvVariant::Bank, {"5\" DYSK", "2"}},
        // A quote that nothing closes is an ordinary character: a blank in the
        // bank's form, dropped in the plain one; the record splits at every separator.
        {"bank: unclosed quote", "1;\"ALA;MA", ';', CsvVariant::Bank, {"1", "ALA", "MA"}},
        {"plain: unclosed quote", "KP1;\"WPLATA;150,00;X;", ';', CsvVariant::Plain, {"KP1", "WPLATA", "150,00", "X", ""}},
        {"plain: unclosed quote opening the record", "\"KP1;A;1,00;", ';', CsvVariant::Plain, {"KP1", "A", "1,00", ""}},
        {"plain: an unclosed quote before a doubled one", "\"A;\"\"B;C", ';', CsvVariant::Plain, {"A", "B", "C"}},
        {"plain: doubled quote at the end stays unclosed", "\"A;B\"\"", ';', CsvVariant::Plain, {"A", "B"}},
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

TEST(CsvSplit, UnclosedQuotesNeverSwallowTheLinesAfterThem) {
    // Each case: the lines of a small file and the rows it splits into.
    struct Case {
        const char* name;
        Lines lines;
        CsvVariant variant;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases = {
        {"a quote opening a field of a full line",
         {"A;B;C;D;E;F", "1;\"OPIS;3;4;5;6", "7;8;9;10;11;12", "13;14;15;16;17;18"},
         CsvVariant::Plain,
         {{"A", "B", "C", "D", "E", "F"},
          {"1", "OPIS", "3", "4", "5", "6"},
          {"7", "8", "9", "10", "11", "12"},
          {"13", "14", "15", "16", "17", "18"}}},
        {"a bank line beginning with a quote",
         {"A;B;C;D;E;F", "\"1;2;3;4;5;6", "7;8;9;10;11;12"},
         CsvVariant::Bank,
         {{"A", "B", "C", "D", "E", "F"}, {"1", "2", "3", "4", "5", "6"}, {"7", "8", "9", "10", "11", "12"}}},
        {"a short line with a stray quote is joined only for its count",
         {"A;B;C;D;E;F", "1;\"X", "2;3;4;5;6", "7;8;9;10;11;12"},
         CsvVariant::Plain,
         {{"A", "B", "C", "D", "E", "F"}, {"1", "X2", "3", "4", "5", "6"}, {"7", "8", "9", "10", "11", "12"}}},
        {"a quoted text broken over two lines is still joined",
         {"A;B;C;D;E;F", "1;\"OPIS;", "DALEJ\";3;4;5;6", "7;8;9;10;11;12"},
         CsvVariant::Plain,
         {{"A", "B", "C", "D", "E", "F"}, {"1", "OPIS;DALEJ", "3", "4", "5", "6"}, {"7", "8", "9", "10", "11", "12"}}},
    };
    for (const auto& c : cases) {
        const auto t = qz::shared::SplitCsv(c.lines, c.variant);
        EXPECT_EQ(t.rows, c.rows) << c.name;
    }
}

// The count that decides the joining and the splitting agree on what a quote
// hides: over every short record of these characters, the fields are one more
// than the separators counted, and counting piece by piece gives the same count.
TEST(CsvSplit, CountAndSplitAgreeOnEveryShortRecord) {
    const char alphabet[] = {'a', ';', '"', ' '};
    std::string record;
    for (int length = 1; length <= 8; ++length) {
        int total = 1;
        for (int k = 0; k < length; ++k) total *= 4;
        for (int code = 0; code < total; ++code) {
            record.clear();
            for (int k = 0, v = code; k < length; ++k, v /= 4) record.push_back(alphabet[v % 4]);
            const int count = qz::shared::CountSeparators(record, ';');
            ASSERT_EQ(static_cast<int>(qz::shared::SplitFieldsAsIs(record, ';').size()), count + 1) << record;
            for (std::size_t cut = 1; cut < record.size(); ++cut) {
                qz::shared::CsvSeparatorCount pieces(';');
                pieces.Add(std::string_view(record).substr(0, cut));
                pieces.Add(std::string_view(record).substr(cut));
                ASSERT_EQ(pieces.Count(), count) << record << " cut at " << cut;
            }
        }
    }
}

TEST(CsvSplit, NoSeparatorGivesNoRows) {
    const auto t = qz::shared::SplitCsv({"ALA MA KOTA", "1;2;3"}, CsvVariant::Bank);
    EXPECT_EQ(t.separator.sep, 0);
    EXPECT_TRUE(t.rows.empty());
}

TEST(CsvSplit, ReadingDecidesTheEncodingForTheFileOrItsLines) {
    // Windows-1250 "ÓŁ", "ĘŻ" and "ĘŹ" happen to be valid UTF-8, which puts Cyrillic
    // and phonetic letters inside Latin words: such a line reads as Windows-1250.
    const std::string words = "SP\xC3\x93\xC5\x81KA JAWNA;M\xC4\x98\xC5\xBB" "CZYZNA;\xC4\x98\xC5\xB9";  // SPÓŁKA JAWNA;MĘŻCZYZNA;ĘŹ
    const std::string other = "ZAP\xC5\x81" "ATA";                                          // ZAPŁATA
    const std::string cp = qz::os::ToCp1250(words), cpOther = qz::os::ToCp1250(other);
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"Windows-1250 throughout", cp + "\r\n" + cpOther + "\r\n", {words, other}},
        {"UTF-8 throughout", words + "\n" + other, {words, other}},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF" + words + "\r\n", {words}},
        {"byte-order mark before Windows-1250", "\xEF\xBB\xBF" + cpOther + ";KW1\r\n" + cp, {other + ";KW1", words}},
        {"byte-order marks of files joined", "\xEF\xBB\xBFKP1;A\r\n\xEF\xBB\xBFKP3;B\n\xEF\xBB\xBF" + cpOther + "\r\xEF\xBB\xBF\r\n",
         {"KP1;A", "KP3;B", other}},
        {"empty lines skipped, CR, LF and CRLF", "A\r\n\r\nB\nC\rD", {"A", "B", "C", "D"}},
        {"nothing but line ends", "\n\r\n\r", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qz::shared::ReadCsvLines(c.bytes), c.lines) << c.name;
        EXPECT_TRUE(qz::shared::Cp1250LinesOfUtf8File(c.bytes).empty()) << c.name;  // one encoding: nothing named
    }

    // A UTF-8 file holding Windows-1250 lines: each line read in its own encoding,
    // and those lines named, counted as the file's lines (empty ones too).
    const std::string wplata = "Wpłata żółć ŁÓDŹ";
    std::vector<std::string> texts = qz::test::LegitimateTexts();
    texts.push_back(wplata);
    for (const std::string& text : texts) {
        std::string cpText = qz::os::ToCp1250(text);
        const bool representable = qz::os::FromCp1250(cpText) == text;
        const Lines mixed = representable ? Lines{text, words, text, other, wplata} : Lines{text, words, wplata, other, wplata};
        const std::string bytes = text + ";1\r\n" + cp + ";2\r\n\r\n" + (representable ? cpText : wplata) + ";3\n" +
                                  cpOther + ";4\n" + qz::os::ToCp1250(wplata) + ";5";
        Lines expected;
        for (std::size_t i = 0; i < mixed.size(); ++i) expected.push_back(mixed[i] + ";" + std::to_string(i + 1));
        EXPECT_EQ(qz::shared::ReadCsvLines(bytes), expected) << text;
        const std::vector<int> named = qz::shared::Cp1250LinesOfUtf8File(bytes);
        std::vector<int> cpLines = {2, 5, 6};
        if (representable && qz::os::ToCp1250(text) != text) cpLines = {2, 4, 5, 6};
        EXPECT_EQ(named, cpLines) << text;
    }
    EXPECT_EQ(qz::shared::MixedEncodingText({2, 5}, "C:\\wyciag.csv"),
              "Linie nr 2, 5 pliku :\rC:\\wyciag.csv\rnie są zapisane w kodowaniu UTF-8 jak pozostałe linie: odczytano je "
              "w kodowaniu Windows-1250.\r\rSprawdź, czy polskie litery tych linii wczytały się poprawnie.");
    const std::string long_(700, 'X');
    EXPECT_EQ(qz::shared::ReadCsvLines(long_ + "\r").at(0).size(), 700u);  // never cut
    EXPECT_EQ(qz::shared::CsvTextLines("A\r\n\r\nB", true), (Lines{"A", "", "B"}));
    EXPECT_TRUE(qz::shared::LooksBinary(std::string("PK\x03\x04\0\0", 6)));
    EXPECT_FALSE(qz::shared::LooksBinary(cp));
}

// No control character of a file reaches a field: each becomes a blank (a tab
// inside a field too, unless it is the separator), and an end-of-file mark (0x1A)
// ends the file, whatever follows it.
TEST(CsvSplit, ControlCharactersBecomeBlanksAndTheEndOfFileMarkEndsTheFile) {
    const struct {
        const char* what;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"controls", "A\x01;B\x1F\x0B;C\r\nD;E\x07;F\r\n", {"A ;B  ;C", "D;E ;F"}},
        {"mark at the end", "A;B;C\r\n\x1A", {"A;B;C"}},
        {"mark inside a line", "A;B;C\r\nD;E\x1A;F\r\nG;H;I\r\n", {"A;B;C", "D;E"}},
        {"Windows-1250 with a mark", std::string("\xA3\xD3\x44\xAF;\x01X\r\n\x1A\x1A\0\0", 13), {"ŁÓDŻ; X"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(qz::shared::LooksBinary(c.bytes));  // NUL bytes after the mark are no part of the file
        EXPECT_EQ(qz::shared::ReadCsvLines(c.bytes), c.lines);
    }
    EXPECT_TRUE(qz::shared::LooksBinary(std::string("A;\0;B\x1A", 6)));
    // A tab inside a field is a blank; as the separator it still splits.
    EXPECT_EQ(qz::shared::SplitRecord("A\tB;C;D;E;F;G", ';', CsvVariant::Plain), (Row{"A B", "C", "D", "E", "F", "G"}));
    EXPECT_EQ(qz::shared::SplitFieldsAsIs("\"X\tY\";Z", ';'), (Row{"X Y", "Z"}));
    EXPECT_EQ(qz::shared::SplitRecord("A\tB\tC", '\t', CsvVariant::Plain), (Row{"A", "B", "C"}));
    // Lines read by the line reader: the same rules.
    Lines read = {"[10]A\x01" "B;", "[11]\tC;", "[12]D\x1A" "E", "[13]F;"};
    qz::shared::CleanReadLines(read);
    EXPECT_EQ(read, (Lines{"[10]A B;", "[11] C;", "[12]D"}));
    Lines marked = {"X", "\x1A", "Y"};
    qz::shared::CleanReadLines(marked);
    EXPECT_EQ(marked, Lines{"X"});
    // Amounts a table holds to the grosz.
    for (double ok : {0.0, 9999999999999.99, -9999999999999.99}) EXPECT_TRUE(qz::shared::ImportableAmount(ok)) << ok;
    for (double no : {1e13, -1e13, 1e16, 1e18, HUGE_VAL}) EXPECT_FALSE(qz::shared::ImportableAmount(no)) << no;
    // The limit holds for the amount rounded to the grosz.
    for (double ok : {9999999999999.991, -9999999999999.991}) EXPECT_TRUE(qz::shared::ImportableAmount(ok)) << ok;
    for (double no : {9999999999999.999, -9999999999999.996, 9999999999999.995})
        EXPECT_FALSE(qz::shared::ImportableAmount(no)) << no;
}

// The table rule on the decoded characters of a file: DEL, C1 (U+0080-U+009F),
// U+FFFE and U+FFFF become blanks like the C0 controls; in Windows-1250 the bytes
// 0x8C 0x8F 0x9C 0x9F are the letters Ś Ź ś ź and stay letters, and in UTF-8 the
// second bytes 0x80-0x9F of ą, ę, ł, ś are no controls.
TEST(CsvSplit, DelC1AndNonCharactersBecomeBlanksOnDecodedCharacters) {
    const struct {
        const char* what;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"DEL", "11-03-00009-\x7FSP;B\r\n", {"11-03-00009- SP;B"}},
        {"C1 in UTF-8", "F\xC2\x85Z/3;\xC2\x80\xC2\x9F;ąęłś\r\n", {"F Z/3;  ;ąęłś"}},
        {"U+FFFE and U+FFFF", "A\xEF\xBF\xBE;B\xEF\xBF\xBF;Ł\r\n", {"A ;B ;Ł"}},
        {"Windows-1250 letters", "\x8C\x8F\x9C\x9F;\xB3\x7F\r\n", {"ŚŹśź;ł "}},
        {"Windows-1250 bytes of no letter", "A\x81" "B\x98;\x8C\r\n", {"A?B?;Ś"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qz::shared::ReadCsvLines(c.bytes), c.lines);
    }
}

// An end-of-file mark still ends the file; when text follows it the file names the
// line it was ended at. A binary file is judged on its first block, mark or not:
// an Excel 97-2003 file carries 0x1A at byte 7 of its signature.
TEST(CsvSplit, TheEndOfFileMarkIsNamedAndABinarySignatureIsNoText) {
    const struct {
        const char* what;
        std::string bytes;
        int line;
    } cases[] = {
        {"no mark", "A;B\r\nC;D\r\n", 0},
        {"mark at the end", "A;B\r\nC;D\r\n\x1A", 0},
        {"mark then blanks and padding", std::string("A;B\r\n\x1A \r\n\x1A\0\0", 11), 0},
        {"mark after line 2 of 4", "A;1\r\nB;2\r\n\x1A" "C;3\r\nD;4\r\n", 3},
        {"mark inside line 2", "A;1\nB;\x1A" "2\nC;3\n", 2},
        {"CR line ends", "A\rB\rC\x1A" "D", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qz::shared::EndOfFileMarkLine(c.bytes), c.line);
        EXPECT_FALSE(qz::shared::LooksBinary(c.bytes));
    }
    EXPECT_EQ(qz::shared::EndOfFileMarkLine(Lines{"A", "B\x1A", "", "C"}), 2);
    EXPECT_EQ(qz::shared::EndOfFileMarkLine(Lines{"A", "B\x1A  ", ""}), 0);
    EXPECT_EQ(qz::shared::EndOfFileMarkText(3, "/p/KASA_KP_KW_IMP.CSV"),
              "Znak końca pliku (kod 26) w linii nr 3 zakończył plik :\r/p/KASA_KP_KW_IMP.CSV"
              "\r\rDalsza część pliku nie została wczytana.");
    std::string xls("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    xls += std::string(504, '\0') + "Workbook;;;;;;\r\n";
    EXPECT_TRUE(qz::shared::LooksBinary(xls));
    EXPECT_TRUE(qz::shared::LooksBinary(std::string("A\x1A" "B\0C", 5)));
    EXPECT_FALSE(qz::shared::LooksBinary(std::string(5000, 'A') + std::string(3, '\0')));  // past the first block
}

// The cash and exchange files are split only as far as the fields read: a line of
// a megabyte of separators is read at once.
TEST(CsvSplit, OnlyTheFieldsAskedForAreSplit) {
    EXPECT_EQ(qz::shared::SplitFieldsAsIs("A;B;\"C;D\";E;F", ';', 3), (Row{"A", "B", "C;D"}));
    EXPECT_EQ(qz::shared::SplitFieldsAsIs("A;B", ';', 3), (Row{"A", "B"}));
    const std::string line = "KP1;2019-01-15;OPIS;1,00;" + std::string(1 << 20, ';');
    const auto started = std::chrono::steady_clock::now();
    const auto fields = qz::shared::SplitFieldsAsIs(line, ';', 10);
    EXPECT_EQ(fields.size(), 10u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
}

// Each line of a file read in the encoding it was written in, by language or
// script, encoding and neighbours, with every kind of line end and with a
// byte-order mark. A line that is not UTF-8 is Windows-1250 and one holding bytes
// that Windows-1250 text never makes is UTF-8; a line whose bytes are Windows-1250
// letters and valid UTF-8 alike is read as the file's certain lines give, and
// where they do not decide it, as Windows-1250 when a Latin word of it would hold
// a stray character in UTF-8 (another script's letter, a combining mark, a rare
// Latin letter, a lower-case letter between capitals). Bytes plausible both ways
// ("DĹŽKA" is the UTF-8 "DŎKA") read as UTF-8 where no certain line decides. The
// notice names exactly the lines read as Windows-1250 when other lines are UTF-8.
TEST(CsvSplit, AFilesLinesAreReadInTheEncodingTheyWereWrittenIn) {
    enum Encoding { Utf8, Cp1250 };
    enum Reading {
        AsWritten,  // whatever the neighbours
        AsUtf8,     // bytes Windows-1250 text never makes
        EitherWay,  // Windows-1250 only where the file's certain lines are Windows-1250
    };
    struct Case {
        std::string what;
        std::string text;  // as its writer meant it
        Encoding written;
        Reading reading;
        const char* language = "";  // the lines of one language stand together in a file
    };
    std::vector<Case> cases = {
        {"Cyrillic", "ТОВ «Україна» вул. Січових Стрільців 5;Київ;ПАТ Об'єднання", Utf8, AsWritten},
        {"Cyrillic with Latin letters in its words", "Мiнськ;Марiя;компанiя;ООО ВостокTrade", Utf8, AsWritten},
        {"CJK", "北京市朝阳区;東京都港区;株式会社", Utf8, AsWritten},
        {"CJK beside Latin letters", "ABC株式会社;iPhone手机;SONY株式会社", Utf8, AsWritten},
        {"Hangul", "서울특별시 강남구;LG전자;삼성SDS", Utf8, AsWritten},
        {"Greek", "ΑΘΗΝΑ Α.Ε.;Θεσσαλονίκη;ΣΑΣ", Utf8, AsWritten},
        {"Greek units", "Rezystor 10kΩ;kondensator 100μF;5μm", Utf8, AsWritten},
        {"Hebrew", "תל אביב-יפו;חברה", Utf8, AsWritten},
        {"Arabic", "دبي;شركة الإمارات", Utf8, AsWritten},
        {"Arabic and Persian punctuation and digits beside Latin words", "Samsung، LG;Model ٣٤؛ Nr ۱۲", Utf8, AsWritten},
        {"Czech Ř© and ÝŠ that happen to be UTF-8", "VÝŠE;BŘ©EZ", Cp1250, AsWritten},
        {"Czech in UTF-8", "Dvořák s.r.o. © 2020;Říčany;VÝŠE;BŘ©EZ", Utf8, AsWritten},
        {"Vietnamese", "CÔNG TY HƯNG THỊNH;Hà Nội", Utf8, AsWritten},
        {"emoji", "Kwiaty 🌸;Kwiaty🌸😀;Cena 5 €", Utf8, AsWritten},
        {"Ä… written in Windows-1250", "MÄ…KA;Ä…", Cp1250, AsUtf8},
        {"Ä… written in UTF-8", "MÄ…KA;Ä…", Utf8, AsWritten},
    };
    // Real words of each language, written in both encodings.
    const struct {
        const char* language;
        std::string text;
        Reading inCp1250;
    } words[] = {
        {"Polish", "Zakład Usług „Łąka” ZAŻÓŁĆ GĘŚLĄ JAŹŃ;Łódź", AsWritten},
        {"Polish", "SPÓŁKA JAWNA;MĘŻCZYZNA;CZĘŚCI;PÓŁ;RÓŻA;PÓŹNO", AsWritten},
        {"Polish", "Sklep z uprzężą;więżą;ciężący", AsWritten},
        {"Polish", "RZUĆŻE", AsWritten},
        {"Czech", "Dvořák s.r.o. © 2020;Příliš žluťoučký kůň", AsWritten},
        {"Czech", "KNĚŽMOST", AsWritten},
        {"Czech", "déšť;plášť", AsWritten},
        {"Slovak", "Ľudovít Štúr;Ďumbier", AsWritten},
        {"Slovak", "VÔĽA S.R.O.", AsWritten},
        {"Slovak", "DĹŽKA", EitherWay},
        {"Hungarian", "Árvíztűrő tükörfúrógép;KÖZÉP;ŐSZ", AsWritten},
        {"German", "Müller GmbH;MÜLLER;Straße;Grüße", AsWritten},
        {"Slovenian", "ČEŠNJA;Šoštanj;Žalec", AsWritten},
        {"Croatian", "ĐURĐEVAC;Ćuprija;VOĆE", AsWritten},
        {"Romanian", "Braşov;Ţară;Timişoara", AsWritten},
        {"Romanian", "RÂŞNOV", AsWritten},
        {"Romanian", "PĂŞUNE", AsWritten},
    };
    for (const auto& w : words) {
        cases.push_back({std::string(w.language) + " " + w.text + " in Windows-1250", w.text, Cp1250, w.inCp1250,
                         w.language});
        cases.push_back({std::string(w.language) + " " + w.text + " in UTF-8", w.text, Utf8, AsWritten, w.language});
    }
    const std::string polish = "Zakład Łódź;Wpłata";
    enum Neighbours { Alone, BesideCp1250, BesideUtf8, BesideBoth, AmongItsLanguage };
    const struct {
        const char* what;
        Neighbours kind;
    } neighbours[] = {{"alone", Alone},
                      {"beside Windows-1250", BesideCp1250},
                      {"beside UTF-8", BesideUtf8},
                      {"beside both", BesideBoth},
                      {"among its language's lines", AmongItsLanguage}};
    const char* const lineEnds[] = {"\r\n", "\n", "\r"};
    auto bytesOf = [](const std::string& text, Encoding e) { return e == Cp1250 ? qz::os::ToCp1250(text) : text; };
    auto readingOf = [](const Case& c, bool certainCp1250, bool certainUtf8) {
        if (c.reading == AsWritten) return c.written;
        if (c.reading == AsUtf8) return Utf8;
        return certainCp1250 && !certainUtf8 ? Cp1250 : Utf8;
    };
    for (const Case& c : cases) {
        const std::string written = bytesOf(c.text, c.written);
        ASSERT_EQ(c.written == Utf8 ? written : qz::os::FromCp1250(written), c.text) << c.what;
        for (const auto& n : neighbours) {
            // The other lines of the file (as meant, and in which encoding).
            std::vector<std::pair<std::string, Encoding>> others;
            if (n.kind == BesideCp1250 || n.kind == BesideBoth) others.push_back({polish, Cp1250});
            if (n.kind == BesideUtf8 || n.kind == BesideBoth) others.push_back({polish, Utf8});
            if (n.kind == AmongItsLanguage) {
                if (!*c.language) continue;
                for (const Case& o : cases)
                    if (&o != &c && o.language == std::string(c.language) && o.written == c.written)
                        others.push_back({o.text, o.written});
            }
            bool certainCp1250 = false, certainUtf8 = false;
            for (const auto& o : others) (o.second == Cp1250 ? certainCp1250 : certainUtf8) = true;
            const Encoding read = readingOf(c, certainCp1250, certainUtf8);
            // Named: the Windows-1250 lines, when some other line is UTF-8.
            std::vector<int> named;
            bool anyUtf8 = read == Utf8;
            if (read == Cp1250) named.push_back(2);
            for (std::size_t k = 0; k < others.size(); ++k) {
                if (others[k].second == Cp1250) named.push_back(int(k) + 3);
                else anyUtf8 = true;
            }
            if (!anyUtf8) named.clear();
            for (const char* end : lineEnds) {
                for (const bool bom : {false, true}) {
                    SCOPED_TRACE(c.what + ", " + n.what + (bom ? ", byte-order mark" : "") +
                                 (end[0] == '\n' ? ", LF" : end[1] ? ", CRLF" : ", CR"));
                    std::string bytes = std::string(bom ? "\xEF\xBB\xBF" : "") + "NAZWA;MIASTO" + end + written + end;
                    Lines lines = {"NAZWA;MIASTO", read == c.written ? c.text : read == Utf8 ? written
                                                                                             : qz::os::FromCp1250(written)};
                    for (const auto& o : others) {
                        bytes += bytesOf(o.first, o.second) + end;
                        lines.push_back(o.first);
                    }
                    EXPECT_EQ(qz::shared::ReadCsvLines(bytes), lines);
                    EXPECT_EQ(qz::shared::Cp1250LinesOfUtf8File(bytes), named);
                }
            }
        }
    }
}

// A file of 100,000 lines changing encoding at every line: each line is read in
// its own encoding and every Windows-1250 line is named (its time is measured by
// the CSV benchmark).
TEST(CsvSplit, LinesOfAlternatingEncodingsAreEachReadAsWritten) {
    const std::string utf8 = "ТОВ Україна вул. Хрещатик 5;Київ;ABC株式会社\r\n";
    const std::string cp1250 = qz::os::ToCp1250("Zakład Usług Łąka;Łódź;SPÓŁKA JAWNA\r\n");
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += i % 2 ? utf8 : cp1250;
    const Lines lines = qz::shared::ReadCsvLines(bytes);
    const std::vector<int> named = qz::shared::Cp1250LinesOfUtf8File(bytes);
    ASSERT_EQ(lines.size(), 100000u);
    EXPECT_EQ(lines[99999] + "\r\n", utf8);
    EXPECT_EQ(lines[99998], "Zakład Usług Łąka;Łódź;SPÓŁKA JAWNA");
    ASSERT_EQ(named.size(), 50000u);
    EXPECT_EQ(named.back(), 99999);
}
