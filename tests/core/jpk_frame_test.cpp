// The JPK frame shared by the audit files: number form, file names, purpose
// numbers, the company check, the header and subject blocks, and the writing
// of a run's files as one unit.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/JpkFrame.h"
#include "platform/os/TextFile.h"
#include "support/Schemas.h"
#include "support/ScriptedUi.h"
#include "support/SavedFiles.h"
#include "support/TempFolder.h"

namespace {

using namespace qz::core;
using qz::ui::MessageKind;

TEST(JpkFrame, NumberFormOfAmounts) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{1234.5, "1234.5"}, {100, "100"},     {0, "0"},          {-0.0, "0"},
                 {0.1 + 0.2, "0.3"}, {-0.004, "0"},   {-12.345, "-12.35"}, {1e12 + 0.005, "1000000000000.01"},
                 {2.675, "2.68"},    {-1234.5, "-1234.5"}};
    for (const auto& c : cases) EXPECT_EQ(JpkNumber(c.value), c.text) << c.value;
    EXPECT_EQ(JpkNumber(1.23456, 4), "1.2346");
}

// Control sums are added up in whole grosze and written in the same number form.
TEST(JpkFrame, ControlSumsInWholeGrosze) {
    const struct {
        std::int64_t grosze;
        const char* text;
    } cases[] = {{123450, "1234.5"}, {10000, "100"}, {0, "0"}, {-30, "-0.3"}, {7, "0.07"}, {-123456, "-1234.56"},
                 {INT64_MIN, "-92233720368547758.08"}};
    for (const auto& c : cases) EXPECT_EQ(JpkGroszeNumber(c.grosze), c.text) << c.grosze;
    EXPECT_EQ(JpkGrosze(2.675), 268);
    EXPECT_EQ(JpkGrosze(-12.345), -1235);
    // A million entries of 0.10: a sum of doubles drifts, the grosze do not.
    std::int64_t sum = 0;
    double drifting = 0;
    for (int i = 0; i < 1000000; ++i) {
        sum += JpkGrosze(0.1);
        drifting += 0.1;
    }
    EXPECT_EQ(JpkGroszeNumber(sum), "100000");
    EXPECT_NE(drifting, 100000.0);
}

TEST(JpkFrame, CleaningAndEscaping) {
    EXPECT_EQ(JpkClean("A&B \"C\"; D"), "AB C D");
    EXPECT_EQ(JpkXmlText("Firma <X> & \"Y\" 'Z';"), "Firma &lt;X&gt;  Y &apos;Z&apos;");
    // Control characters an XML text cannot hold never reach a file, whether the
    // text is cleaned or only escaped (account codes); tab and line ends are XML.
    const std::string controls = "A\x01" "B\x1A" "C\x1F\x0B\x0C" "D\t\r\nE";
    EXPECT_EQ(JpkClean(controls), "ABCD   E");
    EXPECT_EQ(JpkXmlEscape(controls), "ABCD\t\r\nE");
    EXPECT_EQ(JpkXmlEscape("40\x01" "2-01&"), "402-01&amp;");
    EXPECT_EQ(JpkXmlText("Ł\x02ÓDŹ"), "ŁÓDŹ");
    // DEL, C1 and U+FFFE/U+FFFF go too, judged on characters: the letters whose
    // UTF-8 bytes lie in 0x80-0x9F (ł C5 82, Ś C5 9A) stay; bytes that are not UTF-8 go.
    EXPECT_EQ(JpkXmlText("11-03-00009-\x7FSP"), "11-03-00009-SP");
    EXPECT_EQ(JpkXmlText("F\xC2\x85Z/3 \xC2\x80\xC2\x9F"), "FZ/3 ");
    EXPECT_EQ(JpkXmlEscape("A\xEF\xBF\xBE" "B\xEF\xBF\xBF" "C"), "ABC");
    EXPECT_EQ(JpkXmlText("łŚśŹź\xF1"), "łŚśŹź");
    EXPECT_TRUE(JpkBlank("\x7F\xC2\x85 \xEF\xBF\xBF"));
    // Blank for the schemas' tokens: blanks, tabs, line ends and controls only.
    for (const char* blank : {"", "   ", "\t \r\n", "\x01\x1A", " \x07 "}) EXPECT_TRUE(JpkBlank(blank)) << blank;
    for (const char* text : {"x", " . ", "\x01Ż"}) EXPECT_FALSE(JpkBlank(text)) << text;
}

// The schemas' amount type holds 18 digits, 2 of them decimal: amounts beyond it
// are told apart, and a control sum refuses to grow past it instead of wrapping.
TEST(JpkFrame, AmountsAndSumsBeyondTheSchema) {
    const struct {
        double value;
        bool fits;
    } cases[] = {{0, true},       {9e15, true},      {-9e15, true},     {123456789012.34, true},
                 {1e16, false},   {-1e16, false},    {1e18, false},     {-1e18, false},
                 // Rounded exactly it keeps its 16 whole digits; the next double is 10^16.
                 {9999999999999998.0, true}, {9999999999999999.0, false},
                 {1e300, false},  {HUGE_VAL, false}, {-HUGE_VAL, false}, {std::nan(""), false}};
    for (const auto& c : cases) {
        EXPECT_EQ(JpkAmountFits(c.value), c.fits) << c.value;
        if (!c.fits) { EXPECT_EQ(JpkGrosze(c.value), 0) << c.value; }
    }
    EXPECT_EQ(JpkGrosze(9e15), 900000000000000000);
    EXPECT_EQ(JpkGrosze(9999999999999998.0), 999999999999999800);
    EXPECT_EQ(JpkGrosze(9999999999999.99), 999999999999999);
    EXPECT_EQ(JpkGrosze(-1234567890123.45), -123456789012345);
    EXPECT_EQ(JpkGrosze(-123456789012.34), -12345678901234);
    std::int64_t sum = 0;
    EXPECT_TRUE(JpkAddGrosze(sum, JpkMaxGrosze));
    EXPECT_FALSE(JpkAddGrosze(sum, 1));
    EXPECT_EQ(sum, JpkMaxGrosze);  // untouched by the refused addition
    EXPECT_TRUE(JpkAddGrosze(sum, -JpkMaxGrosze));
    EXPECT_EQ(sum, 0);
    sum = INT64_MAX - 5;
    EXPECT_FALSE(JpkAddGrosze(sum, 100));  // would wrap
    EXPECT_EQ(JpkAmountBeyondText(JpkFormKind::Kr, "Dowód księgowy : 40-05-00001", "KwotaWinien", 1e18),
              "Kwota poza zakresem pliku JPK_KR (najwyżej 18 cyfr, w tym 2 po przecinku) :\rDowód księgowy : "
              "40-05-00001\rPole KwotaWinien = 1 000 000 000 000 000 000,00\r\r- Zakończ pracę tego modułu\r- Odszukaj "
              "ten zapis\r- Popraw kwotę\r- Ponownie uruchom funkcję generowania pliku JPK_KR");
}

TEST(JpkFrame, FileNamesAndPurposes) {
    EXPECT_EQ(JpkFileName(JpkFormKind::Kr, "WZOR", 1, "2019-01-01", "2019-12-31"), "JPK_KR_WZOR_1_20190101_20191231.xml");
    EXPECT_EQ(JpkFileName(JpkFormKind::Vat, "FIRMA", 0, "2019-01-01", "2019-03-31", ".csv"),
              "JPK_VAT_FIRMA_0_20190101_20190331.csv");
    EXPECT_EQ(JpkPurposeInFile(JpkFormKind::Vat, 7), 7);
    EXPECT_EQ(JpkPurposeInFile(JpkFormKind::Kr, 0), 1);
    EXPECT_EQ(JpkPurposeInFile(JpkFormKind::Mag, 3), 1);
    EXPECT_EQ(JpkPurposeFromText(JpkFormKind::Vat, "300"), 255);
    EXPECT_EQ(JpkPurposeFromText(JpkFormKind::Kr, ""), 1);
    EXPECT_EQ(JpkPurposeFromText(JpkFormKind::Vat, "2x"), 0);
    JpkKindHeader h{};
    EXPECT_FALSE(JpkHeaderOf(2, h));
    ASSERT_TRUE(JpkHeaderOf(6, h));
    EXPECT_STREQ(h.kodSystemowy, "JPK_MAG (1)");
}

JpkSubject GoodSubject() {
    JpkSubject s;
    s.nip = "5261040828";
    s.fullName = "FIRMA & SYN";
    s.taxOffice = "1471";
    s.province = "MAZOWIECKIE";
    s.district = "WARSZAWA";
    s.commune = "WARSZAWA";
    s.houseNo = "5";
    s.town = "WARSZAWA";
    s.postcode = "00-950";
    s.postOffice = "WARSZAWA";
    return s;
}

TEST(JpkFrame, SubjectCheckNamesEveryMissingValue) {
    EXPECT_TRUE(IsJpkNip("5261040828"));
    for (const char* bad : {"0261040828", "5001040828", "526104082", "526-104-08", ""}) EXPECT_FALSE(IsJpkNip(bad)) << bad;
    EXPECT_TRUE(IsJpkNip("5101040828"));  // second digit 0, third not

    JpkSubject s = GoodSubject();
    auto known = [](const std::string& code) { return code == "1471"; };
    EXPECT_TRUE(MissingJpkSubjectValues(JpkFormKind::Kr, s, known).empty());
    s.houseNo.clear();
    s.postOffice = " ";
    s.taxOffice = "9999";
    const auto missing = MissingJpkSubjectValues(JpkFormKind::Kr, s, known);
    ASSERT_EQ(missing.size(), 3u);
    EXPECT_EQ(missing[0], "Kod urzędu skarbowego : 9999");
    EXPECT_EQ(missing[1], "Numer domu");
    EXPECT_EQ(missing[2], "Poczta");
    // JPK_VAT asks only for the NIP and the name.
    EXPECT_TRUE(MissingJpkSubjectValues(JpkFormKind::Vat, s, nullptr).empty());
    s.nip = "12345";
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, "- NIP (10 cyfr) : 12345\r");
    EXPECT_FALSE(CheckJpkSubject(JpkFormKind::Vat, s, nullptr));
}

TEST(JpkFrame, HeaderAndSubjectBlocks) {
    JpkSubject s = GoodSubject();
    s.flatNo = "2";
    std::vector<std::string> lines;
    AppendJpkHeaderAndSubject(lines, JpkFormKind::Kr, {1, "2019-11-15T10:23:45", "2019-01-01", "2019-12-31"}, s);
    ASSERT_EQ(lines.size(), 30u);  // no REGON, no street
    EXPECT_EQ(lines[1], "<JPK xmlns=\"http://jpk.mf.gov.pl/wzor/2016/03/09/03091/\" ");
    EXPECT_EQ(lines[4], "  <KodFormularza kodSystemowy=\"JPK_KR (1)\" wersjaSchemy=\"1-0\">JPK_KR</KodFormularza>");
    EXPECT_EQ(lines[6], "  <CelZlozenia>1</CelZlozenia>");
    EXPECT_EQ(lines[16], "  <etd:PelnaNazwa>FIRMA  SYN</etd:PelnaNazwa>");
    EXPECT_EQ(lines[23], "  <etd:NrDomu>5</etd:NrDomu>");
    EXPECT_EQ(lines[24], "  <etd:NrLokalu>2</etd:NrLokalu>");
    EXPECT_EQ(lines.back(), "</Podmiot1>");

    // A street or flat number of blanks (or of control characters) is left out as
    // an empty one is; the house number is required and named when blank.
    s.street = "     ";
    s.flatNo = " \x01 ";
    lines.clear();
    AppendJpkHeaderAndSubject(lines, JpkFormKind::Kr, {1, "2019-11-15T10:23:45", "2019-01-01", "2019-12-31"}, s);
    ASSERT_EQ(lines.size(), 29u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("Ulica"), std::string::npos) << l;
        EXPECT_EQ(l.find("NrLokalu"), std::string::npos) << l;
    }
    for (const char* house : {"", "   ", "\x01"}) {
        s.houseNo = house;
        EXPECT_EQ(MissingJpkSubjectValues(JpkFormKind::Kr, s, nullptr), std::vector<std::string>{"Numer domu"});
    }
}

// The blocks make a valid JPK_MAG(1) file with the one element its body requires.
TEST(JpkFrame, HeaderAndSubjectValidateAgainstTheWarehouseSchema) {
    JpkSubject s = GoodSubject();
    s.regon = "012345678";
    s.street = "DŁUGA <A>";
    s.flatNo = "2";
    std::vector<std::string> lines;
    AppendJpkHeaderAndSubject(lines, JpkFormKind::Mag,
                              {JpkPurposeInFile(JpkFormKind::Mag, 3), "2019-11-15T10:23:45", "2019-12-01", "2019-12-31"},
                              s);
    lines.push_back("<Magazyn>MAGAZYN1</Magazyn>");
    lines.push_back("</JPK>");
    qz::test::TempFolder tmp;
    const std::string file = tmp.Str() + "/JPK_MAG.xml";
    ASSERT_EQ(WriteJpkFiles({{file, JpkJoinLines(lines)}}), "");
    EXPECT_EQ(*qz::os::ReadTextFile(file, qz::os::Encoding::Utf8), JpkJoinLines(lines));
    EXPECT_EQ(qz::test::ValidateAgainstXsd("jpk_mag1", "Schemat_JPK_MAG(1)_v1-0.xsd", file), "");
}

TEST(JpkFrame, RunFilesAreWrittenTogetherOrNotAtAll) {
    qz::test::TempFolder tmp;
    const std::string a = tmp.Str() + "/a.xml", b = tmp.Str() + "/b.csv";
    ASSERT_EQ(WriteJpkFiles({{a, "old a\r\n"}, {b, "old b\r\n"}}), "");
    EXPECT_EQ(WriteJpkFiles({{a, "zażółć\r\n", qz::os::Encoding::Utf8}, {b, "zażółć\r\n", qz::os::Encoding::Cp1250}}),
              "");
    EXPECT_EQ(*qz::os::ReadTextFile(a, qz::os::Encoding::Utf8), "zażółć\r\n");
    std::ifstream raw(b, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), {});
    EXPECT_EQ(bytes, "za\xbf\xf3\xb3\xe6\r\n");

    // The second target cannot be written (its folder is missing): the first keeps
    // its old content and no temporary file is left.
    const std::string blocked = tmp.Str() + "/missing/c.csv";
    const std::string failure = WriteJpkFiles({{a, "new a\r\n"}, {blocked, "new c\r\n"}});
    EXPECT_NE(failure.find("c.csv"), std::string::npos) << failure;
    EXPECT_EQ(*qz::os::ReadTextFile(a, qz::os::Encoding::Utf8), "zażółć\r\n");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // a.xml and b.csv only
}

// A stream writes under its staged name as lines come; only placing shows the
// file, and a stream dropped before that leaves the old file and nothing else.
TEST(JpkFrame, StreamedFilesAppearOnlyWhenPlaced) {
    qz::test::TempFolder tmp;
    const std::string a = tmp.Str() + "/a.csv";
    ASSERT_EQ(WriteJpkFiles({{a, "old\r\n"}}), "");
    {
        JpkFileStream s(a, qz::os::Encoding::Cp1250);
        ASSERT_TRUE(s.Open());
        for (int i = 0; i < 200000; ++i) s.Line("wiersz ąę " + std::to_string(i));  // beyond one buffer
        EXPECT_TRUE(std::filesystem::exists(s.StagedPath()));
        EXPECT_GT(std::filesystem::file_size(s.StagedPath()), 0u);  // written while the run goes on
    }
    EXPECT_EQ(*qz::os::ReadTextFile(a, qz::os::Encoding::Utf8), "old\r\n");
    EXPECT_EQ(qz::test::LeftBeside(tmp.Path(), "a.csv"), std::vector<std::string>{});

    JpkFileStream s(a, qz::os::Encoding::Cp1250);
    ASSERT_TRUE(s.Open());
    s.Line("zażółć");
    s.Element("Tag", "1");
    EXPECT_EQ(PlaceJpkFiles({&s}), "Nie można zapisać pliku " + a);  // not finished: refused, the old file stays
    EXPECT_EQ(*qz::os::ReadTextFile(a, qz::os::Encoding::Utf8), "old\r\n");
    ASSERT_TRUE(s.Open());
    s.Line("zażółć");
    s.Element("Tag", "1");
    ASSERT_TRUE(s.Finish());
    EXPECT_EQ(s.Bytes(), 24u);
    EXPECT_EQ(PlaceJpkFiles({&s}), "");
    EXPECT_EQ(*qz::os::ReadTextFile(a, qz::os::Encoding::Cp1250), "zażółć\r\n  <Tag>1</Tag>\r\n");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// The files of a run saved over older ones, through the whole-text writer and
// through streams: a private file stays private, a symbolic link stays one and its
// file takes the new content; both files of a run alike.
TEST(JpkFrame, FilesSavedOverOthersKeepTheirModeAndLinks) {
    const std::string xml = "<JPK>zażółć</JPK>\r\n", csv = "KodFormularza;zażółć\r\n";
    const auto holds = [](const std::string& text, qz::os::Encoding e) {
        return [text, e](const std::string& path) {
            const auto read = qz::os::ReadTextFile(path, e);
            return read && *read == text;
        };
    };
    qz::test::TempFolder other;
    const std::string companion = other.Str() + "/JPK_VAT.csv";
    const struct {
        const char* name;
        qz::test::SavedFile file;
    } roads[] = {
        {"JPK_MAG.xml",
         {[&](const std::string& path) { return WriteJpkFiles({{path, xml}}).empty(); },
          holds(xml, qz::os::Encoding::Utf8)}},
        // The first file of a run of two, the second beside it elsewhere.
        {"JPK_VAT.xml",
         {[&](const std::string& path) {
              return WriteJpkFiles({{path, xml}, {companion, csv, qz::os::Encoding::Cp1250}}).empty();
          },
          holds(xml, qz::os::Encoding::Utf8)}},
        // The second file of a run, streamed.
        {"JPK_KR.csv",
         {[&](const std::string& path) {
              JpkFileStream first(companion, qz::os::Encoding::Cp1250), second(path, qz::os::Encoding::Cp1250);
              if (!first.Open() || !second.Open()) return false;
              first.Write(csv);
              second.Write(csv);
              return first.Finish() && second.Finish() && PlaceJpkFiles({&first, &second}).empty();
          },
          holds(csv, qz::os::Encoding::Cp1250)}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        qz::test::TempFolder tmp;
        qz::test::ExpectModeOwnerAndLinkKept(tmp.Path(), road.name, road.file);
    }
    EXPECT_EQ(qz::test::LeftBeside(other.Path(), "JPK_VAT.csv"), std::vector<std::string>{});
}

}  // namespace

// The backstop of every XML tax file: a character XML 1.0 forbids that reached
// the stream uncleaned refuses the file, naming its field; nothing is placed and
// the old file stays. DEL and C1 are XML and pass the backstop.
TEST(JpkFrame, AFileHoldingACharacterXmlForbidsIsRefusedNamingTheField) {
    qz::test::TempFolder tmp;
    const std::string a = tmp.Str() + "/JPK_KR_X.xml";
    ASSERT_EQ(WriteJpkFiles({{a, "old\r\n"}}), "");
    const struct {
        std::string text;
        const char* named;
    } cases[] = {{"A\x01" "B", "znak sterujący (kod 1)"},
                 {"A\xEF\xBF\xBF", "znak U+FFFF"},
                 {"A\xEF\xBF\xBE", "znak U+FFFE"},
                 {"Gda\xF1sk", "UTF-8"}};
    for (const auto& c : cases) {
        JpkFileStream s(a);
        ASSERT_TRUE(s.Open());
        s.Line("<JPK>");
        s.Line("<ZOiS typ=\"G\">");
        s.Element("KodKonta", "402-01");
        s.Element("OpisKonta", c.text);
        s.Line("</ZOiS>");
        EXPECT_FALSE(s.Finish());
        EXPECT_NE(s.Refusal().find("Pole OpisKonta zawiera znak niedozwolony w pliku XML : "), std::string::npos)
            << s.Refusal();
        EXPECT_NE(s.Refusal().find(c.named), std::string::npos) << s.Refusal();
        EXPECT_NE(s.Refusal().find("Plik JPK_KR_X.xml nie został utworzony."), std::string::npos);
        EXPECT_EQ(PlaceJpkFiles({&s}), s.Refusal());
        EXPECT_EQ(*qz::os::ReadTextFile(a, qz::os::Encoding::Utf8), "old\r\n");
    }
    EXPECT_NE(WriteJpkFiles({{a, "<a>\r\n<etd:Ulica>X\x02</etd:Ulica>\r\n</a>\r\n"}}).find("Pole Ulica "),
              std::string::npos);
    EXPECT_EQ(XmlFileFaultText("<a x=\"1\">\x7F\xC2\x85 ok</a>", "f.xml"), "");
    EXPECT_EQ(*qz::os::ReadTextFile(a, qz::os::Encoding::Utf8), "old\r\n");
}

// The writers' own guard on numbers: whatever made a number malformed (a
// conversion that followed a decimal-comma locale, a blank, an exponent), the
// file is refused naming the field, and the old file stays.
TEST(JpkFrame, AFileHoldingAMalformedNumberIsRefusedNamingTheField) {
    for (const char* good : {"0", "1000", "-0.5", "2.500000", "1234567890123456.99"})
        EXPECT_TRUE(JpkNumberWellFormed(good)) << good;
    for (const char* bad : {"", "-", "1000,00", "1 000", "1e+20", ".5", "5.", "+5", "nan", "inf", "1.2.3", "1\xC2\xA0" "000"})
        EXPECT_FALSE(JpkNumberWellFormed(bad)) << bad;

    qz::test::TempFolder tmp;
    const std::string a = tmp.Str() + "/JPK_VAT_X.xml";
    ASSERT_EQ(WriteJpkFiles({{a, "old\r\n"}}), "");
    const JpkNumberFields amounts = [](std::string_view name) { return name.substr(0, 2) == "K_"; };
    JpkFileStream s(a);
    s.CheckNumbers(amounts);
    ASSERT_TRUE(s.Open());
    s.Line("<tns:SprzedazWiersz>");
    s.Line("<tns:DowodSprzedazy>FV 1000,00</tns:DowodSprzedazy>");  // a text may hold a comma
    s.Line("<tns:K_19>1000</tns:K_19>");
    s.Line("<tns:K_20>230,00</tns:K_20>");
    s.Line("</tns:SprzedazWiersz>");
    EXPECT_FALSE(s.Finish());
    EXPECT_NE(s.Refusal().find("Pole K_20 zawiera niepoprawną liczbę : 230,00."), std::string::npos) << s.Refusal();
    EXPECT_NE(s.Refusal().find("Plik JPK_VAT_X.xml nie został utworzony."), std::string::npos);
    EXPECT_EQ(PlaceJpkFiles({&s}), s.Refusal());
    EXPECT_EQ(*qz::os::ReadTextFile(a, qz::os::Encoding::Utf8), "old\r\n");

    // A whole file written at once, and an element split over lines as the PIT files write them.
    EXPECT_NE(WriteJpkFiles({{a, "<JPK>\r\n<CenaJednPZ>4,00</CenaJednPZ>\r\n</JPK>\r\n", qz::os::Encoding::Utf8,
                              [](std::string_view name) { return name == "CenaJednPZ"; }}})
                  .find("Pole CenaJednPZ "),
              std::string::npos);
    EXPECT_NE(XmlNumberFaultText("<P_57\r\n>1234,50</P_57\r\n><P_7\r\n>USŁUGI 1,5</P_7>",
                                 [](std::string_view name) { return name == "P_57"; }, "p.xml")
                  .find("Pole P_57 zawiera niepoprawną liczbę : 1234,50."),
              std::string::npos);
    EXPECT_EQ(XmlNumberFaultText("<a><K_10>-12.5</K_10><K_11/><b>1,5</b></a>", amounts, "f.xml"), "");
    EXPECT_EQ(*qz::os::ReadTextFile(a, qz::os::Encoding::Utf8), "old\r\n");
}
