// The partner's yearly e-declaration: the PIT-36 and PIT-36L files against
// golden files laid out line by line, well-formedness with awkward names, the
// written bytes, the schema check, and the help texts that follow the file.
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/WorkingContext.h"
#include "platform/os/TextFile.h"
#include "support/Schemas.h"
#include "support/TempFolder.h"
#include "taxfiles/Pit36.h"

using namespace qz::taxfiles;

namespace {

// Binary mode keeps the CR LF pairs and any byte-order mark as they lie on disk, which the exact
// comparisons below depend on. A file that cannot be opened gives "", so a missing golden file
// shows up as a mismatch and not as an exception.
std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A golden file kept with LF line ends, as the program writes it (CR LF).
std::string Golden(const std::string& name) {
    std::string lf = ReadBytes(qz::test::Fixture("taxfiles/" + name));
    std::string out;
    // Each LF gains a CR in front, whatever stands before it. A golden file saved with CR LF would
    // therefore come out as CR CR LF and never match, so these files have to stay LF only in the
    // source tree.
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The last line gets its CR LF too: {"a", "b"} gives "a\r\nb\r\n". That makes the result
// comparable both with a golden text and with the raw bytes WritePit36File leaves on disk.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// "" when the text is well-formed XML, else the parser's complaint.
std::string XmlProblem(const std::string& text) {
    // The reader reports a fault only once it gets there, so the tokens are pulled through to the
    // end. atEnd() also turns true after an error, which ends the loop at the first fault with
    // hasError() still set.
    QXmlStreamReader r(QByteArray::fromStdString(text));
    while (!r.atEnd()) r.readNext();
    return r.hasError() ? r.errorString().toStdString() : std::string();
}

// The declaration the tests here start from. Street, flat and the two REGON numbers are left unset
// for a test to fill in. The golden files hold these values, so changing one here means changing
// the golden files as well.
Pit36Declaration Fixture(int partners) {
    Pit36Declaration d;
    d.year = "2018";
    d.office = "1227";
    // The separators are uneven on purpose of the data: dashes and a blank mixed in one number,
    // and another grouping for the company below. The golden comparison thereby covers how both
    // are brought to the form the file wants.
    d.partnerNip = "123-456-78 90";
    d.firstName = "JAN";
    d.surname = "KOWALSKI";
    d.birthDate = "1970-05-17";
    d.country = "PL";
    d.voivodeship = "MAŁOPOLSKIE";
    d.district = "TATRZAŃSKI";
    d.commune = "ZAKOPANE";
    d.house = "12";
    d.locality = "ZAKOPANE";
    d.companyTown = "ZAKOPANE";
    d.postcode = "34-500";
    d.postOffice = "ZAKOPANE";
    d.activityKind = "USŁUGI BUDOWLANE";
    d.activityPlace = "ZAKOPANE";
    // An ampersand and angle brackets in a plain fixture value mean that even the golden files
    // cannot match unless the text is escaped.
    d.companyName = "FIRMA & SYN <SP. J.>";
    d.companyNip = "987-654-32-10";
    d.partnerCount = partners;
    d.share = 33.333;
    d.companyRevenue = 361501.5;
    d.companyCosts = 60000;
    // January to December. The set mixes whole amounts, one and two decimals and a zero, so the
    // golden files cover each way an amount may be written.
    d.advances.monthly = {1234.5, 1200, 0, 100, 200, 300, 400, 500, 600, 700, 800, 900.25};
    // The sum of the twelve months above: 1234.5 + 1200 + 0 + 3600 for April to November + 900.25
    // = 6934.75. Nothing in the fixture adds them up, so a change to a month has to be carried
    // over here by hand.
    d.advances.total = 6934.75;
    d.advances.socialYear = 5000.4;
    d.advances.healthYear = 3000;
    d.advances.revenue = 120000.5;
    d.advances.costs = 20000;
    return d;
}

TEST(Pit36File, MatchesTheGoldenFiles) {
    // The four strings are the optional values Fixture leaves open. Between them the cases show
    // each one both filled and empty, and both kinds are laid out for one partner and for three.
    struct Case {
        const char* golden;
        bool linear;
        int partners;
        const char *street, *flat, *partnerRegon, *companyRegon;
    } cases[] = {
        // One partner: every optional pair left out (PIT-36) or the partner's REGON in (PIT-36L).
        {"pit36_one.xml", false, 1, "", "", "", "120000000"},
        {"pit36_three.xml", false, 3, "KRUPÓWKI", "3", "123456785", "120000000"},
        {"pit36l_one.xml", true, 1, "KRUPÓWKI", "3", "123456785", ""},
        {"pit36l_three.xml", true, 3, "", "", "123456785", ""},
    };
    for (const auto& c : cases) {
        Pit36Declaration d = Fixture(c.partners);
        d.street = c.street;
        d.flat = c.flat;
        d.partnerRegon = c.partnerRegon;
        d.companyRegon = c.companyRegon;
        const std::string text = Joined(Pit36Lines(c.linear ? Pit36Linear() : Pit36Scale(), d));
        // The whole text is compared, so the order of elements, the line breaks inside tags and
        // the escaping all count. The golden file's name is streamed to tell which case failed.
        EXPECT_EQ(text, Golden(c.golden)) << c.golden;
        // Matching the golden file does not prove the XML sound, since the golden file could carry
        // the same mistake; the parser gives a second opinion that does not depend on it.
        EXPECT_EQ(XmlProblem(text), "") << c.golden;
    }
}

TEST(Pit36File, AwkwardNamesStayWellFormed) {
    // Pointers are stored in the list, so Pit36Scale() and Pit36Linear() must return references to
    // objects that outlive the loop.
    for (const Pit36Kind* kind : {&Pit36Scale(), &Pit36Linear()}) {
        // One partner and several partners give different layouts, with other elements around the
        // names, so escaping has to hold in both.
        for (int partners : {1, 2}) {
            Pit36Declaration d = Fixture(partners);
            d.surname = "KOWALSKI & <SYN>";
            d.firstName = "JAN \"MAŁY\"";
            d.street = "3 MAJA <> & ";
            d.activityKind = "A&B";
            const std::string text = Joined(Pit36Lines(*kind, d));
            EXPECT_EQ(XmlProblem(text), "") << kind->formCode << " " << partners;
            // Well-formedness alone would also be met by dropping the awkward characters. Looking
            // for the escaped surname proves that they are kept and written as entities.
            EXPECT_NE(text.find("KOWALSKI &amp; &lt;SYN&gt;"), std::string::npos);
        }
    }
}

TEST(Pit36File, NumberForms) {
    struct Case {
        // Pit36Amount rounds to two places and Pit36Number keeps the third. Neither pads with
        // zeros: 1234.5 stays "1234.5" and 1200 has no point. Halves go away from zero, 0.005 to
        // "0.01" and -150.255 to "-150.26", and an amount that rounds to nothing loses its minus:
        // -0.001 becomes "0".
        double v;
        const char *amount, *number;
    } cases[] = {{1234.5, "1234.5", "1234.5"},   {1200, "1200", "1200"},          {0, "0", "0"},
                 {-0.001, "0", "-0.001"},        {33.333, "33.33", "33.333"},     {0.005, "0.01", "0.005"},
                 {1234567.891, "1234567.89", "1234567.891"}, {-150.255, "-150.26", "-150.255"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Pit36Amount(c.v), c.amount) << c.v;
        EXPECT_EQ(Pit36Number(c.v), c.number) << c.v;
    }
}

TEST(Pit36File, WrittenWithCrLfNoMarkInAFolderMadeOnDemand) {
    qz::test::TempFolder t;
    // Pit36Folder is given the program folder with its closing slash, and the path it returns is
    // expected to have none at its end, since paths are compared element by element.
    const std::string program = t.Str() + "/";
    const std::string folder = Pit36Folder(program);
    EXPECT_EQ(std::filesystem::path(folder), t.Path() / "Formularze" / "PIT" / "PIT-36" / "2018");
    const std::string base = Pit36BaseName(Pit36Scale(), "2018", "FIRMA", "KOWAL/SKI\\  JAN ŻÓŁW");
    // Slash and backslash would split the name into folders, so they are dropped without a
    // substitute: "KOWAL/SKI\" becomes "KOWALSKI". The double blank and the Polish letters stay,
    // and code that looks the file up must spell the name the same way.
    EXPECT_EQ(base, "2018_FIRMA_KOWALSKI  JAN ŻÓŁW_PIT-36(26)");
    EXPECT_EQ(Pit36BaseName(Pit36Linear(), "2018", "F", "A  B"), "2018_F_A  B_PIT-36L(15)");
    const auto lines = Pit36Lines(Pit36Scale(), Fixture(1));
    // Nothing in this test creates the folder, so the write has to make the whole chain from
    // "Formularze" down. ASSERT is used because the reads that follow mean nothing without the
    // file.
    ASSERT_TRUE(WritePit36File(folder, base, lines));
    const std::string bytes = ReadBytes(std::filesystem::path(folder) / (base + ".xml"));
    EXPECT_EQ(bytes, Joined(lines));
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the XML declaration.
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);  // no byte-order mark
    // Written again: the same bytes.
    ASSERT_TRUE(WritePit36File(folder, base, lines));
    // Equal bytes after a second write show that the file is replaced and not appended to.
    EXPECT_EQ(ReadBytes(std::filesystem::path(folder) / (base + ".xml")), bytes);

    // A folder that cannot be made (a file stands in its place) is reported.
    std::ofstream(t.Path() / "blocked") << "x";
    std::string error;
    // "blocked" is an ordinary file, so no folder can be made beneath it. The call has to return
    // false and name the path in the error; the pointer is optional, as the calls above leave it
    // out.
    EXPECT_FALSE(WritePit36File((t.Path() / "blocked" / "2018").string(), base, lines, &error));
    EXPECT_NE(error.find("blocked"), std::string::npos);

    // A line holding a character XML 1.0 forbids (past every cleaning) refuses the
    // file naming its field; the file written before stays as it was.
    auto bad = lines;
    // Placed before the last line, so the text still ends as it did. The hex escape takes in as
    // many hex digits as follow it; "<" is not one, so the character is code 1, the number the
    // message is expected to give.
    bad.insert(bad.end() - 1, "<Imie>JAN\x01</Imie>");
    // Emptied first, so that words left over from the earlier failure cannot satisfy the check on
    // this one.
    error.clear();
    EXPECT_FALSE(WritePit36File(folder, base, bad, &error));
    EXPECT_NE(error.find("Pole Imie zawiera znak niedozwolony w pliku XML : znak sterujący (kod 1)."), std::string::npos)
        << error;
    // The earlier file must survive a refusal byte for byte, which means the lines have to be
    // checked before the old content is given up.
    EXPECT_EQ(ReadBytes(std::filesystem::path(folder) / (base + ".xml")), bytes);

    // So does an amount that is not a plain number with a decimal point.
    bad = lines;
    // The match starts at ">", so the decimal point lies five characters on: ">6934.75<" becomes
    // ">6934,75<". Only the year's total has this value in the fixture, which is why the message
    // must name P_57.
    for (auto& l : bad)
        if (const auto at = l.find(">6934.75<"); at != std::string::npos) l.replace(at + 5, 1, ",");
    error.clear();
    EXPECT_FALSE(WritePit36File(folder, base, bad, &error));
    EXPECT_NE(error.find("Pole P_57 zawiera niepoprawną liczbę : 6934,75."), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(std::filesystem::path(folder) / (base + ".xml")), bytes);
}

// Every field that holds an amount or the share is one the file's number check
// looks at: with every amount given grosze, each number with a decimal point in
// either declaration lies in such a field.
TEST(Pit36File, EveryAmountLiesInAFieldTheNumberCheckNames) {
    for (const Pit36Kind* kind : {&Pit36Scale(), &Pit36Linear()}) {
        for (int partners : {1, 3}) {
            Pit36Declaration d = Fixture(partners);
            // Gives 0.25, 100.25 and so on to 1100.25. A whole amount would be written without a
            // point and slip past the scan below. The total stays 6934.75 although the months now
            // add up to 6603; here the fields are only looked for, not summed.
            for (std::size_t i = 0; i < 12; ++i) d.advances.monthly[i] = 100.0 * static_cast<double>(i) + 0.25;
            d.advances.socialYear = 10.5;
            d.advances.healthYear = 20.5;
            d.advances.revenue = 30.5;
            d.advances.costs = 40.5;
            d.companyCosts = 50.5;
            const std::string text = Joined(Pit36Lines(*kind, d));
            int decimals = 0;
            // Walks from one "<" to the next, closing tags included. What follows a closing tag is
            // a line break or nothing, so the value test further down passes over it.
            for (std::size_t lt = text.find('<'); lt != std::string::npos; lt = text.find('<', lt + 1)) {
                // A tag's name may be followed straight away by a line break, with its ">" on the
                // next line, so the name ends at CR, blank or ">", whichever comes first.
                std::size_t end = lt + 1;
                while (end < text.size() && text[end] != '\r' && text[end] != ' ' && text[end] != '>') ++end;
                std::string name = text.substr(lt + 1, end - lt - 1);
                // Fields of the attachment carry a namespace prefix, and the number check knows
                // them without it: "zb36:P_10" is looked up as "P_10".
                if (const auto colon = name.find(':'); colon != std::string::npos) name.erase(0, colon + 1);
                // After the last tag there is no further "<" and `next` is npos. The length passed
                // to substr is then huge and is clipped at the end of the text, so the value is
                // just what remains.
                const std::size_t gt = text.find('>', end), next = text.find('<', gt);
                const std::string value = text.substr(gt + 1, next - gt - 1);
                // A value counts as a number when it has a point and otherwise only digits and
                // minus signs. Dates such as 1970-05-17 and the postcode 34-500 have no point and
                // are passed over.
                if (value.find('.') == std::string::npos || value.find_first_not_of("0123456789.-") != std::string::npos)
                    continue;
                ++decimals;
                EXPECT_TRUE(Pit36NumberField(name)) << name << " = " << value;
            }
            // The loop asserts only about values it picks out, so a scan that found none would
            // pass in silence. This floor prevents that.
            EXPECT_GE(decimals, 14) << kind->formCode << " " << partners;
        }
    }
}

using qz::test::XsdDir;

// The first schema file under the folder whose name holds `part` ("" when none).
std::string FindSchema(const std::string& part) {
    std::error_code ec;
    // With the error code passed in, a schema folder that does not exist gives false and hence "",
    // not an exception.
    if (!std::filesystem::is_directory(XsdDir(), ec)) return {};
    for (const auto& e : std::filesystem::recursive_directory_iterator(XsdDir(), ec)) {
        const std::string name = e.path().filename().string();
        // Directory order is not defined, so if two schema files hold the same part, either may be
        // returned; the folder should hold one for each form.
        if (e.path().extension() == ".xsd" && name.find(part) != std::string::npos) return e.path().string();
    }
    return {};
}

TEST(Pit36File, ValidatesAgainstTheOfficialSchemas) {
    // The official PIT-36(26) and PIT-36L(15) schemas with their PIT/B attachments
    // have not been published in a form available here; the golden files stand in
    // until they are put into the schema folder. Without them the files are still
    // written and read back as well-formed XML.
    const std::string pit36 = FindSchema("PIT-36(26)"), pit36l = FindSchema("PIT-36L(15)");
    // Both schemas are needed for either form to be validated: with one of them absent the check
    // at the end of the loop is skipped for all four cases, and the note says so.
    if (pit36.empty() || pit36l.empty())
        qz::test::NoteUnvalidated("no PIT-36(26) / PIT-36L(15) schema in " + XsdDir());
    qz::test::TempFolder t;
    const struct {
        const Pit36Kind* kind;
        std::string xsd;
        int partners;
    } cases[] = {{&Pit36Scale(), pit36, 1}, {&Pit36Scale(), pit36, 3}, {&Pit36Linear(), pit36l, 1},
                 {&Pit36Linear(), pit36l, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind->formCode) + " " + std::to_string(c.partners));
        const std::string file = (t.Path() / "decl.xml").string();
        // The lines go through the plain text writer and not WritePit36File, so the result shows
        // what Pit36Lines alone produces. The same file name is reused and overwritten in each
        // case. ASSERT also guards the next line, which dereferences what is read back.
        ASSERT_TRUE(qz::os::WriteLines(file, Pit36Lines(*c.kind, Fixture(c.partners)), qz::os::Encoding::Utf8));
        QXmlStreamReader xml(QByteArray::fromStdString(*qz::os::ReadTextFile(file, qz::os::Encoding::Utf8)));
        // Counting start tags keeps a document that is well formed but nearly empty from passing.
        int elements = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement) ++elements;
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_GT(elements, 10);
        if (!pit36.empty() && !pit36l.empty()) {
            // An empty answer from xmllint means valid; anything else is shown as the failure
            // text.
            EXPECT_EQ(qz::test::RunXmllint(c.xsd, file), "");
        }
    }
}

// --- The help after the file -----------------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
    // Starts with one empty line, so back() is valid from the first character. Messages break
    // lines with a bare CR: "a\r\rb" gives "a", "" and "b", and an empty text gives a single empty
    // line.
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\r') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

TEST(Pit36Help, LocationMessageNamesTheFolderFormAndFile) {
    const auto l = Lines(Pit36LocationMessage(Pit36Linear(), "/prog/Formularze/PIT/PIT-36/2018", "F.xml"));
    // ASSERT, since the indexes below run up to 24 and would read past the end of a shorter
    // message.
    ASSERT_EQ(l.size(), 25u);
    EXPECT_EQ(l[0], "W lokalizacji ");
    EXPECT_EQ(l[1], "/prog/Formularze/PIT/PIT-36/2018");
    EXPECT_EQ(l[3], "wczytaj formularz  < pit-36l-15-_v1-0e_2018.pdf > a następnie kliknąć :");
    EXPECT_EQ(l[15], "F.xml");
    // The form's file name occurs twice in the message, in the instruction and in the list of
    // likely causes, and both must follow the kind of declaration.
    EXPECT_EQ(l[20], "-brak pliku formularza pit-36l-15-_v1-0e_2018.pdf w w/w lokalizacji ");
    EXPECT_EQ(l[24], "Pomoc-> Przydatne linki -> E-Deklaracje");
}

TEST(Pit36Help, CompletionMessageByFormAndPartners) {
    Pit36HelpFigures f;
    f.revenue = 120000.5;
    f.costs = 20000;
    f.share = 33.333;
    f.companyRevenue = 361501.5;
    f.companyCosts = 60000;
    f.advanceTotal = 6934.75;
    f.socialYear = 5000.4;
    f.healthYear = 3000;
    const std::string tail3 = "  Numery referencyjne dla każdej wysyłki sprawdzaj w : ";
    struct Case {
        bool linear;
        int partners;
        // Blanks are part of the expected text. Amounts are grouped and padded to the right, but
        // not alike in both layouts: with several partners the poz.207 line has one blank fewer
        // before its figure than poz.165.
        std::vector<std::string> expected;  // every line
    } cases[] = {
        {false, 1, {"Po zaimportowaniu pliku : ", "F.xml", "",
                    "- Ignorować wyświetlane komunikaty i wygenerować załącznik PIT/B",
                    "- poz.10 wpisać      120 000,50  Przychód", "- poz.11 wpisać       20 000,00  Koszty uzyskania przychodu",
                    "", "- Uzupełnić niezbędne dane i powrócić do głównego formularza.", "",
                    "- poz. 57        6 934,75  należną zaliczkę.", "- poz.165        5 000,40  składki na ub.społeczne",
                    "- poz.207        3 000,00  składki na ub.zdrowotne",
                    "- poz.328 suma zaliczek wpłaconych przez podatnika ", "",
                    "- U góry formularza kliknąć <Sprawdź poprawność>", "- Jeśli brak błędów to wykonaj :", "",
                    "Dla Adobe Reader v11 lub starsza :", "<Rozszerzone>-> E-Deklaracje-> Podpisz i wyślij", "",
                    "Dla Adobe Reader DC :", "<Widok>-> <Narzędzia>-> <E-deklaracje>-> Otwórz-> Podpisz i wyślij",
                    "- wpisać PIN podpisu elektronicznego ", "", tail3,
                    "<Rozszerzone> -> E-Deklaracje -> Rejestr wysyłek"}},
        {false, 3, {"Po zaimportowaniu pliku : ", "F.xml", "",
                    "- Ignorować wyświetlane komunikaty i wygenerować załącznik PIT/B",
                    "- poz.20 wpisać           33,33 %", "- poz.24 wpisać      361 501,50  Przychód spółki ",
                    "- poz.26 wpisać       60 000,00  Koszty uzyskania przychodu spółki", "",
                    "- Uzupełnić niezbędne dane i powrócić do głównego formularza.", "",
                    "- poz. 57 wpisać        6 934,75  należną zaliczkę.",
                    "- poz.165 wpisać        5 000,40  składki na ub.społeczne",
                    "- poz.207 wpisać       3 000,00  składki na ub.zdrowotne",
                    "- poz.328 suma zaliczek wpłaconych przez podatnika ", "",
                    "- U góry formularza kliknąć <Sprawdź poprawność>", "- Jeśli brak błędów to wykonaj :",
                    "Dla Adobe Reader v11 lub starsza :", "<Rozszerzone>-> E-Deklaracje-> Podpisz i wyślij", "",
                    "Dla Adobe Reader DC :", "<Widok>-> <Narzędzia>-> <E-deklaracje>-> Otwórz-> Podpisz i wyślij", "",
                    "- wpisać PIN podpisu elektronicznego ", "", tail3,
                    "<Rozszerzone> -> E-Deklaracje -> Rejestr wysyłek"}},
    };
    for (const auto& c : cases) {
        // The same figures serve every case; only the partner count changes, and it alone decides
        // whether the partner's own amounts or the share and the company's amounts are shown. The
        // share 33.333 appears as 33,33 %.
        f.partnerCount = c.partners;
        EXPECT_EQ(Lines(Pit36CompletionMessage(c.linear ? Pit36Linear() : Pit36Scale(), f, "F.xml")), c.expected)
            << c.linear << " " << c.partners;
    }
    // PIT-5L: its own positions, and the one-partner layout for several partners too.
    struct Linear {
        int partners;
        std::size_t count;
        // Chosen lines by index. The scale form's text for several partners has 27 lines as well,
        // but there the Adobe heading stands at index 17 and the blank comes just before the PIN
        // line. The empty line expected at 17 is what tells the two layouts apart.
        std::vector<std::pair<std::size_t, std::string>> lines;
    } linear[] = {
        {1, 26, {{4, "- poz.10 wpisać      120 000,50  Przychód"},
                 {9, "- poz.17        6 934,75  należną zaliczkę."},
                 {10, "- poz.24        5 000,40  składki na ub.społeczne"},
                 {11, "- poz.43        3 000,00  składki na ub.zdrowotne"},
                 {12, "- poz.51  suma zaliczek wpłaconych przez podatnika "},
                 {16, ""},
                 {22, "- wpisać PIN podpisu elektronicznego "}}},
        {2, 27, {{4, "- poz.20 wpisać           33,33 %"},
                 {10, "- poz.17 wpisać        6 934,75  należną zaliczkę."},
                 {11, "- poz.24 wpisać        5 000,40  składki na ub.społeczne"},
                 {12, "- poz.43 wpisać        3 000,00  składki na ub.zdrowotne"},
                 {13, "- poz.51 suma zaliczek wpłaconych przez podatnika "},
                 {17, ""},
                 {23, "- wpisać PIN podpisu elektronicznego "}}},
    };
    for (const auto& c : linear) {
        f.partnerCount = c.partners;
        const auto l = Lines(Pit36CompletionMessage(Pit36Linear(), f, "F.xml"));
        // The count is asserted first, because the listed indexes are used without a further
        // check.
        ASSERT_EQ(l.size(), c.count) << c.partners;
        for (const auto& [i, text] : c.lines) EXPECT_EQ(l[i], text) << c.partners << " line " << i;
    }
}

}  // namespace
