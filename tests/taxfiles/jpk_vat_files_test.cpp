// The JPK_VAT file pair of a period: validated against the official schema,
// read back, the CSV layout, the previous-year scan, the runs that stop, and
// the JPK form driven offscreen.
#include <gtest/gtest.h>

#include "platform/os/TableText.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "JpkFixture.h"
#include "apps/qz100/QzLauncher.h"
#include "core/HandOff.h"
#include "core/SharedProcedures.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Text.h"
#include "support/FaultWalk.h"
#include "support/QtApp.h"
#include "support/Schemas.h"
#include "support/ScriptedUi.h"
#include "taxfiles/TJPK_KR_O.h"
#include "support/DataFromBefore.h"
#include "platform/os/NumberText.h"

namespace {

using namespace qz::taxfiles;
using qz::test::JpkCompany;
using qz::test::JpkDoc;
using qz::ui::MessageKind;

// Validates against the official schema where its folder is at hand.
#define VALIDATE(file) EXPECT_EQ(qz::test::ValidateAgainstXsd("jpk_vat3", "Schemat_JPK_VAT(3)_v1-1.xsd", file), "")

// What an XML file says, read back.
struct ReadBack {
    int salesRows = 0, purchaseRows = 0;
    // -1 means the control element never came up, which differs from a control that says 0 rows.
    int salesCtrlCount = -1, purchaseCtrlCount = -1;
    std::string salesCtrlTax, purchaseCtrlTax;
    double salesSum = 0, purchaseSum = 0;  // of the written K values
    std::vector<std::string> numbers;      // every K value and control amount as written
    // One map per row, keyed by element name. An element the file leaves out is a missing key, so
    // count() tells "not written" from "written as 0".
    std::vector<std::map<std::string, std::string>> sales, purchases;
};

// Walks the file once, start tag by start tag. Leaf values go to the row opened last, control
// values are picked out by name, and the counts and sums are worked out from the collected rows at
// the end. Values met before the first row, such as those of the header and the company, have no
// row to go to and are dropped.
ReadBack Read(const std::string& path) {
    ReadBack rb;
    const std::string text = qz::test::ReadBytes(path);
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    // Points into rb.sales or rb.purchases. A later emplace_back may move the elements, so the
    // pointer is set anew right after each one and the old one isn't used again.
    std::map<std::string, std::string>* row = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const std::string name = xml.name().toString().toStdString();
        if (name == "SprzedazWiersz") {
            rb.sales.emplace_back();
            row = &rb.sales.back();
            // A row element holds child elements, and readElementText() on it would raise a parse
            // error, so the loop goes on to its children instead.
            continue;
        }
        if (name == "ZakupWiersz") {
            rb.purchases.emplace_back();
            row = &rb.purchases.back();
            continue;
        }
        // These elements are containers too and must be skipped for the same reason. A new
        // container in the file format has to be added here, or the hasError() check below fails.
        // The names carry no prefix because xml.name() gives the local name.
        if (name == "SprzedazCtrl" || name == "ZakupCtrl" || name == "JPK" || name == "Naglowek" ||
            name == "Podmiot1")
            continue;
        const std::string value = xml.readElementText().toStdString();
        // The control names are tested before the row branch. The row pointer still holds the last
        // row when a control follows it, so an unlisted control value would end up in that row's
        // map.
        if (name == "LiczbaWierszySprzedazy") rb.salesCtrlCount = std::stoi(value);
        else if (name == "LiczbaWierszyZakupow") rb.purchaseCtrlCount = std::stoi(value);
        else if (name == "PodatekNalezny") rb.salesCtrlTax = value, rb.numbers.push_back(value);
        else if (name == "PodatekNaliczony") rb.purchaseCtrlTax = value, rb.numbers.push_back(value);
        else if (row) (*row)[name] = value;
        // Not part of the else chain, so a K value is kept in its row and also listed here for the
        // checks on number format.
        if (name.rfind("K_", 0) == 0) rb.numbers.push_back(value);
    }
    // atEnd() also turns true on a parse error, so a broken file ends the loop quietly and shows
    // up only here.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    rb.salesRows = static_cast<int>(rb.sales.size());
    rb.purchaseRows = static_cast<int>(rb.purchases.size());
    // A field the row doesn't have counts as 0, as K_11 and K_12 do for the DPK sale.
    auto d = [](const std::map<std::string, std::string>& r, const char* k) {
        auto it = r.find(k);
        return it == r.end() ? 0.0 : qz::os::ReadWholeNumber(it->second).value();
    };
    // Only tax fields are added, and net amounts such as K_19 stay out. K_38 and K_39 are taken
    // off, so the sum can be set against PodatekNalezny: for the May fixture 230 + 23 + 230 - 20 =
    // 463.
    for (const auto& r : rb.sales)
        rb.salesSum += d(r, "K_16") + d(r, "K_18") + d(r, "K_20") + d(r, "K_24") + d(r, "K_26") + d(r, "K_28") +
                       d(r, "K_30") + d(r, "K_33") + d(r, "K_35") + d(r, "K_36") + d(r, "K_37") - d(r, "K_38") -
                       d(r, "K_39");
    // K_43 is left out because it holds a net amount, 1000 for the group 25 purchase in May. The
    // rest should match PodatekNaliczony.
    for (const auto& r : rb.purchases)
        rb.purchaseSum += d(r, "K_44") + d(r, "K_46") + d(r, "K_47") + d(r, "K_48") + d(r, "K_49") + d(r, "K_50");
    return rb;
}

// Cuts at CR LF only, so a lone CR or LF stays inside its line and spoils the column checks made
// on it.
std::vector<std::string> CsvLines(const std::string& path) {
    const std::string bytes = qz::test::ReadBytes(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t p; (p = bytes.find("\r\n", start)) != std::string::npos; start = p + 2)
        lines.push_back(bytes.substr(start, p - start));
    // After the loop start stands just behind the last CR LF. It equals the size only when the
    // file ends with a line end, or is empty.
    EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
    return lines;
}

// Keeps empty fields, the last one included, so a line with 67 separators gives 68 fields with
// indexes 0 to 67. Quotes have no meaning here: a semicolon inside a text would shift the columns
// after it.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t p; (p = line.find(';', start)) != std::string::npos; start = p + 1)
        out.push_back(line.substr(start, p - start));
    out.push_back(line.substr(start));
    return out;
}

// The fixture month: May 2019, sales of five transaction codes and purchases of
// types 1, 2, 5 and 7 in groups 20, 23 and 25.
void FillMay(JpkCompany& co) {
    // The quotes, the semicolon and the dashes are there to be cleaned. The files should show ABC
    // HURT SP. Z O.O. ŁÓDŹ and 1234567890.
    co.AddContractor(2019, "ABC", "ABC \"HURT\" SP. Z O.O.; ŁÓDŹ", "123-456-78-90");
    // The first number is empty and the second is filled, so the rows of DE1 must show
    // DE123456789. The angle brackets check that the XML escapes the name and gives it back
    // unchanged.
    co.AddContractor(2019, "DE1", "NIEMIEC <GMBH>", "", "DE123456789");
    // Each call starts from a new JpkDoc, so amounts set for one sale don't carry over to the
    // next.
    auto sale = [&](const char* dowod, const char* date, const char* code, const char* symbol) {
        JpkDoc d;
        d.dowod = dowod;
        d.datad = date;
        d.code = code;
        d.symbol = symbol;
        return d;
    };
    JpkDoc d = sale("10-05-00001", "2019-05-02", "000", "ABC");
    d.n22 = 1000;
    d.v22 = 230;
    co.AddDoc(2019, d);
    d = sale("10-05-00002", "2019-05-03", "DPK", "DE1");
    d.n22 = 100;
    d.v22 = 23;
    co.AddDoc(2019, d);
    // The symbol is in small letters while the contractor is stored as ABC. The month run expects
    // a missing-contractor warning for the WNST sale alone, so this one has to be found regardless
    // of case.
    d = sale("10-05-00003", "2019-05-04", "ZVP", "abc");
    d.sn = 300;
    co.AddDoc(2019, d);
    d = sale("10-05-00004", "2019-05-05", "WNT", "DE1");
    d.sn = 1000;
    // The third decimal has to be rounded away: K_24 is expected as 230.
    d.sv = 230.004;
    co.AddDoc(2019, d);
    // The empty symbol leads to the missing-contractor warning and to BRAK as the contractor's
    // number.
    d = sale("10-05-00005", "2019-05-06", "WNST", "");
    d.sn = 100;
    d.sv = 20;
    co.AddDoc(2019, d);
    d = sale("10-05-00006", "2019-05-06", "000", "ABC");  // not booked
    d.n22 = 5000;
    d.v22 = 1150;
    d.ksiegn = 0;
    co.AddDoc(2019, d);
    d = sale("16-05-00001", "2019-05-06", "000", "ABC");  // a group without a register row
    d.n22 = 7;
    co.AddDoc(2019, d);
    d = sale("10-06-00001", "2019-06-01", "000", "ABC");  // next month
    d.n22 = 9;
    co.AddDoc(2019, d);

    auto buy = [&](const char* dowod, const char* date, const char* type) {
        JpkDoc p;
        p.dowod = dowod;
        p.datad = date;
        p.type = type;
        p.symbol = "ABC";
        return p;
    };
    // Tax in opzwV is scaled by the year's ratio in group 20. The expected K_46 is 92 from 115,
    // which is 80 percent.
    d = buy("20-05-00001", "2019-05-07", "1");
    d.opzwN = 500;
    d.opzwV = 115;
    co.AddDoc(2019, d);
    d = buy("20-05-00002", "2019-05-08", "2");
    d.wylN = 100;
    d.wylV = 23;
    co.AddDoc(2019, d);
    // The same purchase type in group 23 isn't scaled: 46 goes in and K_46 is 46.
    d = buy("23-05-00001", "2019-05-09", "1");
    d.opzwN = 200;
    d.opzwV = 46;
    co.AddDoc(2019, d);
    // Group 25 puts the net amount in K_43 rather than with the purchases of group 20. It is also
    // the second purchase of type 2, which the question about that type needs in order to show
    // whether it is repeated.
    d = buy("25-05-00001", "2019-05-10", "2");
    d.wylN = 1000;
    d.wylV = 230;
    d.symbol = "DE1";
    co.AddDoc(2019, d);
    // Types 5 and 7 carry only a tax correction. Type 5 goes to K_47 and type 7 to K_49, both with
    // their minus sign.
    d = buy("20-05-00003", "2019-05-11", "5");
    d.wylV = -20;
    co.AddDoc(2019, d);
    d = buy("20-05-00004", "2019-05-12", "7");
    d.wylV = -50;
    co.AddDoc(2019, d);
}

// Runs the whole fixture month once and checks the same result in three places: the XML, the CSV
// and the check dataset. The CSV is compared with the values read from the XML, so a difference
// between the two files fails even where no amount is spelled out.
TEST(JpkVatFiles, MonthFilePairValidatesAndReadsBack) {
    JpkCompany co;
    FillMay(co);
    qz::data::ClientDataSet mem("MemRejVAT");
    qz::test::ScriptedMessages msgs;
    msgs.Expect(MessageKind::WarningOk, "Uwaga - poważny błąd !");  // the WNST sale has no contractor
    msgs.ExpectContaining(MessageKind::InformationYesNo, "Typ zakupu = 2", false);  // No: asked once
    msgs.Expect(MessageKind::InformationOk, "Utworzono plik JPK_VAT!");
    const JpkVatOutcome out = WriteJpkVatFiles(co.Input("2019-05-01", "2019-05-31"), &mem);
    ASSERT_TRUE(out.written);
    EXPECT_EQ(std::filesystem::path(out.xmlPath).filename(), "JPK_VAT_FIRMA_0_20190501_20190531.xml");
    VALIDATE(out.xmlPath);

    const ReadBack rb = Read(out.xmlPath);
    // Eight sales are stored and three drop out: the unbooked one, the one in group 16 and the one
    // dated in June.
    EXPECT_EQ(rb.salesRows, 5);
    EXPECT_EQ(rb.purchaseRows, 6);
    EXPECT_EQ(rb.salesCtrlCount, 5);
    EXPECT_EQ(rb.purchaseCtrlCount, 6);
    EXPECT_EQ(rb.salesCtrlTax, "463");      // 230 + 23 + 230 - 20
    EXPECT_EQ(rb.purchaseCtrlTax, "321");   // 92 + 23 + 46 + 230 - 20 - 50
    EXPECT_DOUBLE_EQ(rb.salesSum, 463);
    EXPECT_DOUBLE_EQ(rb.purchaseSum, 321);
    // Amounts must be plain decimals: no exponent, no minus sign on zero and at most two digits
    // after the point. Whole amounts have no point at all, as in 463.
    for (const auto& n : rb.numbers) {
        EXPECT_EQ(n.find_first_of("eE"), std::string::npos) << n;
        EXPECT_NE(n, "-0");
        const auto dot = n.find('.');
        EXPECT_TRUE(dot == std::string::npos || n.size() - dot - 1 <= 2) << n;
    }
    // Rows as written: the DPK sale without K_11/K_12, identifiers, cleaned names.
    EXPECT_EQ(rb.sales[0].at("NrKontrahenta"), "1234567890");
    EXPECT_EQ(rb.sales[0].at("NazwaKontrahenta"), "ABC HURT SP. Z O.O. ŁÓDŹ");
    EXPECT_EQ(rb.sales[1].count("K_11"), 0u);
    EXPECT_EQ(rb.sales[1].at("NrKontrahenta"), "DE123456789");
    EXPECT_EQ(rb.sales[1].at("NazwaKontrahenta"), "NIEMIEC <GMBH>");
    EXPECT_EQ(rb.sales[2].at("K_13"), "300");
    EXPECT_EQ(rb.sales[2].at("K_14"), "300");
    EXPECT_EQ(rb.sales[3].at("K_24"), "230");
    EXPECT_EQ(rb.sales[4].at("NrKontrahenta"), "BRAK");
    EXPECT_EQ(rb.purchases[0].at("K_46"), "92");
    EXPECT_EQ(rb.purchases[2].at("K_46"), "46");
    EXPECT_EQ(rb.purchases[3].at("K_43"), "1000");
    EXPECT_EQ(rb.purchases[4].at("K_47"), "-20");
    EXPECT_EQ(rb.purchases[5].at("K_49"), "-50");
    EXPECT_EQ(rb.purchases[5].at("DataWplywu"), "2019-05-12");

    // The CSV: 67 separators a line, Windows-1250, the same values.
    const auto lines = CsvLines(out.csvPath);
    // Four leading lines, five sales, the sales control, six purchases and the purchase control
    // make 17. The indexes below follow from this: sales from 4, their control at 9, purchases
    // from 10, their control at 16.
    ASSERT_EQ(lines.size(), 4u + 5 + 1 + 6 + 1);
    for (const auto& l : lines) EXPECT_EQ(std::count(l.begin(), l.end(), ';'), 67) << l;
    EXPECT_EQ(lines[0], JpkVatCsvColumns());
    // The 56 characters reach just past "2019-05-" and so take in the creation time, which has to
    // be a fixed value in the fixture's input.
    EXPECT_EQ(lines[1].substr(0, 56), "JPK_VAT;JPK_VAT (3);1-1;3;0;2019-11-15T10:23:45;2019-05-");
    EXPECT_EQ(Split(lines[2])[10], "FIRMA HANDLOWA SP. J.  S-KA");
    // The XML texts are compared as UTF-8, but the CSV bytes are Windows-1250, so the expected
    // name has to be converted first.
    const std::string cp1250Name = qz::os::ToCp1250("ABC HURT SP. Z O.O. ŁÓDŹ");
    EXPECT_EQ(Split(lines[4])[14], cp1250Name);
    for (int i = 0; i < 5; ++i) {
        const auto cols = Split(lines[4 + i]);
        EXPECT_EQ(cols[12], std::to_string(i + 1));
        EXPECT_EQ(cols[17], cols[18]);  // DataSprzedazy repeats DataWystawienia
        // K_10 stands in column 19 and K_39 in column 48, just ahead of the two sales control
        // columns 49 and 50.
        for (int k = 10; k <= 39; ++k) {
            // An element the XML leaves out is still a column in the CSV and must read 0 there, as
            // K_11 does for the DPK sale.
            auto it = rb.sales[i].find("K_" + std::to_string(k));
            EXPECT_EQ(cols[static_cast<std::size_t>(19 + k - 10)], it == rb.sales[i].end() ? "0" : it->second)
                << "row " << i << " K_" << k;
        }
    }
    EXPECT_EQ(Split(lines[9])[49], "5");
    EXPECT_EQ(Split(lines[9])[50], "463");
    for (int i = 0; i < 6; ++i) {
        const auto cols = Split(lines[10 + i]);
        // K_43 stands in column 58 and K_50 in column 65, followed by the purchase control in 66
        // and 67. Unlike in the sales, at() requires the XML to have all eight fields in every
        // purchase row.
        for (int k = 43; k <= 50; ++k)
            EXPECT_EQ(cols[static_cast<std::size_t>(58 + k - 43)], rb.purchases[i].at("K_" + std::to_string(k)));
    }
    EXPECT_EQ(Split(lines[16])[66], "6");
    EXPECT_EQ(Split(lines[16])[67], "321");

    // The check dataset: one record per row, the missing contractor in red's terms.
    EXPECT_EQ(mem.RecordCount(), 11);
    // The reads below use the current record, so the test has to stop if this one isn't found.
    ASSERT_TRUE(mem.Locate("RDOWOD", {qz::db::Value("10-05-00005")}));
    EXPECT_EQ(mem.FieldByName("RNIP").AsString(), "BRAK");
    EXPECT_DOUBLE_EQ(mem.FieldByName("K38").AsFloat(), 20);
    // An amount that doesn't apply to the record stays null in the dataset, where the CSV shows 0.
    EXPECT_TRUE(mem.FieldByName("K20").IsNull());
}

// Uses July twice: first with nothing stored, then with one sale added. The files must be valid
// each time, although one or both registers are empty.
TEST(JpkVatFiles, EmptyMonthAndSalesOnlyGiveValidFiles) {
    JpkCompany co;
    co.AddContractor(2019, "ABC", "ABC", "1234567890");
    {
        // The inner block ends this script of messages before the one for the second run is set
        // up.
        qz::test::ScriptedMessages msgs;
        msgs.ExpectContaining(MessageKind::WarningOk, "Brak danych w rejestrze SPRZEDAŻY w okresie ");
        msgs.ExpectContaining(MessageKind::WarningOk, "Brak danych w rejestrze ZAKUPÓW w okresie ");
        // With both registers empty this third warning takes the place of the "Utworzono plik"
        // message, yet the files are written and the outcome says so.
        msgs.ExpectContaining(MessageKind::WarningOk, "Brak danych w rejestrach w okresie ");
        const JpkVatOutcome out = WriteJpkVatFiles(co.Input("2019-07-01", "2019-07-31"), nullptr);
        ASSERT_TRUE(out.written);
        // Only the four leading lines remain, since an empty register gets neither rows nor a
        // control line.
        EXPECT_EQ(CsvLines(out.csvPath).size(), 4u);
        VALIDATE(out.xmlPath);
    }
    JpkDoc d;
    d.dowod = "10-07-00001";
    d.datad = "2019-07-02";
    d.symbol = "ABC";
    d.faktura = "X";  // refused invoice number: warned, the row is written all the same
    d.n07 = 100;
    d.v07 = 8;
    co.AddDoc(2019, d);
    qz::data::ClientDataSet mem("MemRejVAT");
    qz::test::ScriptedMessages msgs;
    msgs.Expect(MessageKind::WarningOk, "Uwaga - błąd !",
                "Błędny numer faktury : X\rDowód księgowy : 10-07-00001\rData dowodu  : 2019-07-02\r\r"
                "Dane takie mogą spowodować błędy w pliku JPK_VAT\r\r- Zakończ pracę tego modułu\r"
                "- Odszukaj ten dowód\r- Zmień numer faktury \r- Ponownie uruchom funkcję generowania pliku JPK_VAT");
    msgs.ExpectContaining(MessageKind::WarningOk, "Brak danych w rejestrze ZAKUPÓW w okresie ");
    msgs.Expect(MessageKind::InformationOk, "Utworzono plik JPK_VAT!");
    const JpkVatOutcome out = WriteJpkVatFiles(co.Input("2019-07-01", "2019-07-31"), &mem);
    ASSERT_TRUE(out.written);
    // The bad number is flagged in the check dataset only; the XML keeps X as typed. The run
    // leaves a single record, so no search is needed.
    EXPECT_EQ(mem.FieldByName("RFAKTZ").AsString(), "BŁĄD");
    const ReadBack rb = Read(out.xmlPath);
    EXPECT_EQ(rb.sales[0].at("DowodSprzedazy"), "X");
    EXPECT_EQ(rb.salesCtrlTax, "8");
    EXPECT_EQ(rb.purchaseCtrlCount, -1);  // no purchase control without rows
    VALIDATE(out.xmlPath);
}

TEST(JpkVatFiles, CorrectionsOfTheWrongSignAreNamedAndLeftOut) {
    // Field 49 takes only negative corrections (type 7), field 50 only positive
    // ones (type 8): a correction of the other sign is named and not written.
    JpkCompany co;
    co.AddContractor(2019, "ABC", "ABC", "1234567890");
    struct Case {
        const char* dowod;
        const char* type;
        double vat;
        const char* field;
        const char* sign;
    };
    const Case cases[] = {{"20-08-00001", "7", 50, "49", "ujemne"}, {"20-08-00002", "8", -40, "50", "dodatnie"}};
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, "Brak danych w rejestrze SPRZEDAŻY w okresie ");
    // Each turn stores one purchase and scripts the warning it must cause, so the messages are
    // expected in the order of the documents.
    for (const Case& c : cases) {
        JpkDoc d;
        d.dowod = c.dowod;
        d.datad = "2019-08-05";
        d.type = c.type;
        d.symbol = "ABC";
        d.wylV = c.vat;
        co.AddDoc(2019, d);
        msgs.Expect(MessageKind::WarningOk, "Uwaga - błąd !",
                    std::string("W polu ") + c.field + " deklaracji VAT-7(17) należy wczytywać kwoty " + c.sign +
                        ".\r\rDowód księgowy : " + c.dowod + "\rwystępuje kwota korekty = " +
                        qz::core::FormatAmountGrouped(c.vat) +
                        "\rNie zostanie ona przeniesiona do pliku JPK_VAT\r\r- Zakończ pracę tego modułu\r"
                        "- Odszukaj dowody z typem zakupu = " + c.type +
                        "\r- Popraw błędne zapisy w dowodach \r (wpisz kwoty " + c.sign +
                        " podatku VAT).\r\r- Ponownie uruchom funkcję generowania pliku JPK_VAT");
    }
    msgs.Expect(MessageKind::InformationOk, "Utworzono plik JPK_VAT!");
    const JpkVatOutcome out = WriteJpkVatFiles(co.Input("2019-08-01", "2019-08-31"), nullptr);
    ASSERT_TRUE(out.written);
    const ReadBack rb = Read(out.xmlPath);
    ASSERT_EQ(rb.purchaseRows, 2);
    // The purchases keep their rows and only the refused amount becomes 0, so the row count stays
    // at 2 while the control tax is 0.
    for (const auto& row : rb.purchases) {
        EXPECT_EQ(row.at("K_49"), "0");
        EXPECT_EQ(row.at("K_50"), "0");
    }
    EXPECT_EQ(rb.purchaseCtrlTax, "0");
    VALIDATE(out.xmlPath);
}

// The period is decided by datar where it is set, so a document dated in December can belong to
// January. The January run has to pick up such documents from the 2018 folder, while the April run
// must ignore that folder even though it holds a fitting document.
TEST(JpkVatFiles, JanuaryReadsThePreviousYearFirstAprilDoesNot) {
    JpkCompany co;
    // The ratio of 100 differs from the one used for 2019. The purchase below keeps its 23 only if
    // the 2018 ratio is applied; at 80 percent it would come to 18.4.
    co.AddYear(2018, 100);
    co.AddContractor(2018, "OLD", "STARY KONTRAHENT", "1111111111");
    co.AddContractor(2019, "NEW", "NOWY KONTRAHENT", "2222222222");
    JpkDoc d;
    d.symbol = "OLD";
    d.dowod = "10-12-00009";
    d.datad = "2018-12-30";
    d.datar = "2019-01-03";
    d.n22 = 100;
    d.v22 = 23;
    co.AddDoc(2018, d);
    d.dowod = "20-12-00009";
    d.type = "1";
    // The variable is reused from the sale above, so its sales amounts must be cleared before it
    // serves as a purchase.
    d.n22 = d.v22 = 0;
    d.opzwN = 100;
    d.opzwV = 23;  // ratio 100 of 2018
    co.AddDoc(2018, d);
    d.dowod = "10-04-00009";  // a 2018 document with a VAT date in April 2019
    d.datar = "2019-04-02";
    d.type.clear();
    d.n22 = 10;
    d.v22 = 2.3;
    co.AddDoc(2018, d);
    d = JpkDoc{};
    d.symbol = "NEW";
    d.dowod = "10-01-00001";
    d.datad = "2019-01-02";
    d.n22 = 200;
    d.v22 = 46;
    co.AddDoc(2019, d);
    // Only the number and date change, so this April sale carries the same amounts as the one in
    // January.
    d.dowod = "10-04-00001";
    d.datad = "2019-04-10";
    co.AddDoc(2019, d);
    d = JpkDoc{};  // dated in a year that has no folder: its contractor comes from 2019
    d.symbol = "NEW";
    d.dowod = "20-01-00001";
    d.datad = "2017-12-20";
    d.datar = "2019-01-05";
    d.type = "1";
    d.wylN = 10;
    d.wylV = 2.3;
    co.AddDoc(2019, d);
    {
        qz::test::ScriptedMessages msgs;
        msgs.Expect(MessageKind::InformationOk, "Utworzono plik JPK_VAT!");
        const JpkVatOutcome out = WriteJpkVatFiles(co.Input("2019-01-01", "2019-01-31"), nullptr);
        ASSERT_TRUE(out.written);
        const ReadBack rb = Read(out.xmlPath);
        ASSERT_EQ(rb.salesRows, 2);
        EXPECT_EQ(rb.sales[0].at("NazwaKontrahenta"), "STARY KONTRAHENT");  // the 2018 contractor
        // Row numbers run on across the two years: the 2018 sale is 1 and the 2019 sale is 2.
        EXPECT_EQ(rb.sales[0].at("LpSprzedazy"), "1");
        EXPECT_EQ(rb.sales[1].at("LpSprzedazy"), "2");
        EXPECT_EQ(rb.salesCtrlCount, 2);
        // 23 from the 2018 sale and 46 from the 2019 one.
        EXPECT_EQ(rb.salesCtrlTax, "69");
        ASSERT_EQ(rb.purchaseRows, 2);
        EXPECT_EQ(rb.purchases[0].at("K_46"), "23");
        EXPECT_EQ(rb.purchases[1].at("LpZakupu"), "2");
        EXPECT_EQ(rb.purchases[1].at("NazwaDostawcy"), "NOWY KONTRAHENT");
        // 23 from 2018 and 2.3 from the purchase dated 2017, written without a trailing zero.
        EXPECT_EQ(rb.purchaseCtrlTax, "25.3");
        VALIDATE(out.xmlPath);
    }
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, "Brak danych w rejestrze ZAKUPÓW");
    msgs.Expect(MessageKind::InformationOk, "Utworzono plik JPK_VAT!");
    const JpkVatOutcome out = WriteJpkVatFiles(co.Input("2019-04-01", "2019-04-30"), nullptr);
    const ReadBack rb = Read(out.xmlPath);
    // The 2018 document with a VAT date of 2 April would make this two rows if the previous year
    // were read.
    ASSERT_EQ(rb.salesRows, 1);
    EXPECT_EQ(rb.sales[0].at("NazwaKontrahenta"), "NOWY KONTRAHENT");
}

// Covers three ways a run can stop: a purchase that can't be classed, a missing ratio and an
// output folder that can't be made. The first run succeeds so that there are files for the later
// one to leave alone.
TEST(JpkVatFiles, RunsThatStopWriteNothingAndKeepThePreviousFiles) {
    JpkCompany co;
    co.AddContractor(2019, "ABC", "ABC", "1234567890");
    JpkDoc d;
    d.dowod = "20-08-00001";
    d.datad = "2019-08-02";
    d.symbol = "ABC";
    d.type = "1";
    d.wylN = 100;
    d.wylV = 23;
    co.AddDoc(2019, d);
    // Both runs of this company use the same input and therefore the same file names, so a stopped
    // run that still wrote something would change the saved bytes.
    const JpkVatInput in = co.Input("2019-08-01", "2019-08-31");
    JpkVatOutcome first;
    {
        qz::test::ScriptedMessages msgs;
        msgs.ExpectContaining(MessageKind::WarningOk, "SPRZEDAŻY");
        msgs.Expect(MessageKind::InformationOk, "Utworzono plik JPK_VAT!");
        first = WriteJpkVatFiles(in, nullptr);
        ASSERT_TRUE(first.written);
    }
    const std::string xmlBefore = qz::test::ReadBytes(first.xmlPath);
    const std::string csvBefore = qz::test::ReadBytes(first.csvPath);

    // A purchase with an empty type: named, the run stops.
    d.dowod = "20-08-00002";
    d.type = "";
    // The valid purchase from the first run is still there, so the run meets the bad one with a
    // good row already behind it.
    co.AddDoc(2019, d);
    {
        qz::test::ScriptedMessages msgs;
        msgs.ExpectContaining(MessageKind::WarningOk, "SPRZEDAŻY");
        msgs.ExpectContaining(MessageKind::WarningOk, "Błędny typ zakupu : ''\rDowód księgowy : 20-08-00002");
        EXPECT_FALSE(WriteJpkVatFiles(in, nullptr).written);
    }
    EXPECT_EQ(qz::test::ReadBytes(first.xmlPath), xmlBefore);
    EXPECT_EQ(qz::test::ReadBytes(first.csvPath), csvBefore);

    // A year without its parameter row: warned; a purchase that needs its ratio stops the run.
    JpkCompany noParams;
    // A ratio of -1 asks the fixture for a year without the parameter row.
    noParams.AddYear(2019, -1);  // tables made anew, no parameter row
    noParams.AddContractor(2019, "ABC", "ABC", "1234567890");
    d.type = "1";
    d.dowod = "21-08-00001";
    // With the wyl amounts at 0 and opzw filled in, the purchase can't be worked out without the
    // year's ratio.
    d.wylN = d.wylV = 0;
    d.opzwN = 100;
    d.opzwV = 23;
    noParams.AddDoc(2019, d);
    {
        qz::test::ScriptedMessages msgs;
        // The same parameter warning is expected twice, before and after the one about empty
        // sales. The run goes on after both and stops only at the purchase that needs the ratio.
        msgs.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych w zbiorze parametrów za :2019");
        msgs.ExpectContaining(MessageKind::WarningOk, "SPRZEDAŻY");
        msgs.Expect(MessageKind::WarningOk, "Uwaga !", "Brak danych w zbiorze parametrów za :2019");
        msgs.ExpectContaining(MessageKind::WarningOk, "Dowód księgowy : 21-08-00001");
        EXPECT_FALSE(WriteJpkVatFiles(noParams.Input("2019-08-01", "2019-08-31"), nullptr).written);
    }
    EXPECT_FALSE(std::filesystem::exists(noParams.param + "/JPK/JPK_VAT_FIRMA_0_20190801_20190831.xml"));

    // A JPK folder that cannot take files: reported before the registers are read, no file left.
    JpkCompany blocked;
    // A plain file named JPK stands where the folder should go, so creating the folder fails.
    std::ofstream(blocked.param + "/JPK") << "x";
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, "Nie można utworzyć folderu " + blocked.param + "/JPK");
    EXPECT_FALSE(WriteJpkVatFiles(blocked.Input("2019-08-01", "2019-08-31"), nullptr).written);
    // The one entry left is the blocking file itself; a temporary file left behind would raise the
    // count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(blocked.param), {}), 1);
}

// An invoice number or a contractor name of which the files' cleaning leaves
// nothing is written as "BRAK" in both files, each with its warning.
TEST(JpkVatFiles, TextsLeftEmptyByCleaningAreWrittenAsBrak) {
    JpkCompany co;
    co.AddContractor(2019, "AMP", "&&", "1234567890");
    JpkDoc d;
    d.dowod = "10-07-00001";
    d.datad = "2019-07-02";
    d.symbol = "AMP";
    // Both characters are ones the cleaning takes out, so nothing is left of the number. The
    // purchase below does the same with quotes.
    d.faktura = "&;";
    d.n22 = 100;
    d.v22 = 23;
    co.AddDoc(2019, d);
    d = JpkDoc{};
    d.dowod = "20-07-00001";
    d.datad = "2019-07-03";
    d.symbol = "AMP";
    d.faktura = "\"&\"";
    d.type = "1";
    d.wylN = 100;
    d.wylV = 23;
    co.AddDoc(2019, d);
    qz::data::ClientDataSet mem("MemRejVAT");
    qz::test::ScriptedMessages msgs;
    // This ending is the same as in the warning for the invoice number X. What differs is the
    // added line saying that BRAK will be put in.
    const std::string tail = "\r\r- Zakończ pracę tego modułu\r- Odszukaj ten dowód\r- Zmień numer faktury \r- "
                             "Ponownie uruchom funkcję generowania pliku JPK_VAT";
    msgs.Expect(MessageKind::WarningOk, "Uwaga - błąd !",
                "Błędny numer faktury : &;\rDowód księgowy : 10-07-00001\rData dowodu  : 2019-07-02\r\rDane takie "
                "mogą spowodować błędy w pliku JPK_VAT\rProgram wstawi w polu DowodSprzedazy - \"BRAK\"" + tail);
    msgs.ExpectContaining(MessageKind::WarningOk, "Błędna nazwa : && kontrahenta o symbolu AMP");
    msgs.ExpectContaining(MessageKind::WarningOk, "Błędny numer faktury : \"&\"\rDowód księgowy : 20-07-00001");
    // The contractor warning comes once for the sale and once for the purchase, although both name
    // the same contractor.
    msgs.ExpectContaining(MessageKind::WarningOk, "Błędna nazwa : && kontrahenta o symbolu AMP");
    msgs.Expect(MessageKind::InformationOk, "Utworzono plik JPK_VAT!");
    const JpkVatOutcome out = WriteJpkVatFiles(co.Input("2019-07-01", "2019-07-31"), &mem);
    ASSERT_TRUE(out.written);
    VALIDATE(out.xmlPath);
    const ReadBack rb = Read(out.xmlPath);
    ASSERT_EQ(rb.salesRows, 1);
    ASSERT_EQ(rb.purchaseRows, 1);
    EXPECT_EQ(rb.sales[0].at("DowodSprzedazy"), "BRAK");
    EXPECT_EQ(rb.sales[0].at("NazwaKontrahenta"), "BRAK");
    EXPECT_EQ(rb.purchases[0].at("DowodZakupu"), "BRAK");
    EXPECT_EQ(rb.purchases[0].at("NazwaDostawcy"), "BRAK");
    const auto lines = CsvLines(out.csvPath);
    // Four leading lines, then a sale, its control, a purchase and its control. That puts the sale
    // at index 4 and the purchase at index 6.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(Split(lines[4])[14], "BRAK");
    EXPECT_EQ(Split(lines[4])[16], "BRAK");
    EXPECT_EQ(Split(lines[6])[53], "BRAK");
    EXPECT_EQ(Split(lines[6])[55], "BRAK");
    // The dataset holds a sale and a purchase after the run, so the cursor has to be put on the
    // sale's record before its fields are read.
    mem.First();
    EXPECT_EQ(mem.FieldByName("RFAKTZ").AsString(), "BŁĄD");
    EXPECT_EQ(mem.FieldByName("RNAZWA").AsString(), "BRAK");
}

// The company's own number is checked before any output is prepared, so not even the JPK folder
// may appear.
TEST(JpkVatFiles, CompanyWithoutAValidNipWritesNothing) {
    JpkCompany co;
    JpkVatInput in = co.Input("2019-08-01", "2019-08-31");
    // Nine digits: the valid number 5261040828 without its last one.
    in.subject.nip = "526104082";
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, "- NIP (10 cyfr) : 526104082");
    EXPECT_FALSE(WriteJpkVatFiles(in, nullptr).written);
    EXPECT_FALSE(std::filesystem::exists(co.param + "/JPK"));
}

// The hand-off file and the working context as the JPK_VAT command leaves them,
// in the company's parameter folder or in `param`.
void PrepareCommand(JpkCompany& co, const std::string& from, const std::string& to, std::string param = "") {
    if (param.empty()) param = co.param;
    // The context is shared by the whole program, so values left by an earlier test have to go
    // before new ones are set.
    qz::core::ResetContext();
    auto& c = qz::core::Ctx();
    c.ParamFolderPath = param;
    c.CompanyDataPath = co.company;
    c.CurrentCompanySymbol = "FIRMA";
    c.CurrentYear = 2019;
    c.CurrentYearText = "2019";
    // Differs on purpose from the months of the periods the tests use. The form switches to the
    // period's month while it is open, and the tests look for 7 again once it has closed.
    c.CurrentMonth = 7;
    c.NipDigits = "5261040828";
    c.CompanyAddress = "00-950 WARSZAWA DŁUGA 5/2";
    c.DateFrom = from;
    c.DateTo = to;
    c.JpkKind = 1;
    // The form reads this record when it opens, and without the file it isn't shown. The record
    // has to be in the same folder that ParamFolderPath names.
    qz::core::WriteHandOffRecord(qz::core::HandOffPath(param), qz::core::HandOffLayout::Main,
                                 [](qz::data::ClientDataSet& ds) {
                                     ds.FieldByName("NAZWAU").SetValue("FIRMA HANDLOWA");
                                     ds.FieldByName("Zprogramu").SetValue("DUD");
                                     ds.FieldByName("Rozsz").SetValue("");
                                     ds.FieldByName("NrJPK").SetValue(1);
                                 });
}

// Goes through the launcher as the command does and drives the form from inside the dialog
// callback: one run, a second run over the same files, then Cancel. What the callback notes down
// is checked after the form has closed.
TEST(JpkVatForm, CommandOpensTheFormAndARunWritesBothFiles) {
    qz::test::EnsureApplication();
    JpkCompany co;
    FillMay(co);
    PrepareCommand(co, "2019-05-01", "2019-05-31");
    qz::test::ScriptedMessages msgs;
    qz::test::ScriptedDialogs dialogs;
    // Filled in by the callback while the form is open, since neither the period's month nor the
    // form can be read after it closes.
    int monthInside = 0;
    std::string caption;
    dialogs.ExpectForm("qz::taxfiles::TJPK_KR_O", [&](QDialog& d) {
        // The cast relies on the form's class, which ExpectForm is given by name.
        auto& form = static_cast<TJPK_KR_O&>(d);
        monthInside = qz::core::Ctx().CurrentMonth;
        caption = form.windowTitle().toStdString();
        // isVisibleTo() asks about the panel itself relative to the form, so the answer doesn't
        // depend on the form being on screen.
        EXPECT_FALSE(form.LayWykonaj->isVisibleTo(&form));
        form.UtworzBtn->click();
        EXPECT_EQ(form.cxLicznik->value(), 0);
        // The number becomes part of the file name: 2 gives JPK_VAT_FIRMA_2_, while the untouched
        // 0 would give JPK_VAT_FIRMA_0_.
        form.cxLicznik->setValue(2);
        // The messages come up during the click on WykonajBtn, so they must be scripted before it.
        msgs.Expect(MessageKind::WarningOk, "Uwaga - poważny błąd !");
        msgs.ExpectContaining(MessageKind::InformationYesNo, "Typ zakupu = 2", false);
        msgs.Expect(MessageKind::InformationOk, "Utworzono plik JPK_VAT!");
        form.WykonajBtn->click();
        EXPECT_EQ(form.cxCalcEdit[0]->text(), "5");
        // The form shows a decimal comma and two places, where the files hold plain 463.
        EXPECT_EQ(form.cxCalcEdit[1]->text(), "463,00");
        EXPECT_EQ(form.cxCalcEdit[3]->text(), "321,00");
        // A finished run switches this panel off, which is why the second run starts with
        // UtworzBtn again.
        EXPECT_FALSE(form.LayWykonaj->isEnabled());
        EXPECT_EQ(form.MemRejVAT().RecordCount(), 11);
        // A second run with the same number warns before overwriting.
        form.UtworzBtn->click();
        // Needed for the same file names as the first run; another number would not overwrite
        // anything.
        form.cxLicznik->setValue(2);
        msgs.Expect(MessageKind::InformationOk, "Uwaga - nadpisanie pliku !");
        msgs.Expect(MessageKind::WarningOk, "Uwaga - poważny błąd !");
        msgs.ExpectContaining(MessageKind::InformationYesNo, "Typ zakupu = 2", true);  // Yes: asked again
        msgs.ExpectContaining(MessageKind::InformationYesNo, "Dowód księgowy : 25-05-00001", true);
        msgs.Expect(MessageKind::InformationOk, "Utworzono plik JPK_VAT!");
        form.WykonajBtn->click();
        // Closes the dialog so that OpenJpkForm can return and the checks after it can run.
        form.CancelBtn->click();
        return 0;
    });
    qz::apps::QzLauncher launcher;
    EXPECT_TRUE(launcher.OpenJpkForm());
    EXPECT_EQ(monthInside, 5);
    EXPECT_EQ(qz::core::Ctx().CurrentMonth, 7);  // restored when the form closed
    EXPECT_EQ(caption, "  JPK_VAT za okres od: 2019-05-01  do: 2019-05-31  dla: FIRMA  FIRMA HANDLOWA");
    const std::string base = co.param + "/JPK/JPK_VAT_FIRMA_2_20190501_20190531";
    EXPECT_TRUE(std::filesystem::exists(base + ".xml"));
    EXPECT_TRUE(std::filesystem::exists(base + ".csv"));
    VALIDATE(base + ".xml");
}

// The pair saved by the form's "&Wykonaj" over an older pair, with each sync, link
// and rename of the save failing once or from then on, or the program killed there:
// each name holds its older file or its new one whole, never none; a new XML beside
// an older CSV (or the reverse) is said, unless the program was killed between the
// renames; the next save leaves nothing beside them.
TEST(JpkVatForm, APairSavedOverAnOlderOneIsNeverLeftWithoutAFile) {
    qz::test::EnsureApplication();
    JpkCompany co;
    FillMay(co);
    // The name is built by the program's own function, so it follows any change to the naming. The
    // number is 0 because the run below leaves cxLicznik as UtworzBtn set it.
    const std::string base =
        "/JPK/" + qz::core::JpkFileName(qz::core::JpkFormKind::Vat, "FIRMA", 0, "2019-05-01", "2019-05-31", "");
    // The older contents only have to be recognisable byte for byte; they needn't be a valid pair.
    const std::string olderXml = "<tns:JPK>poprzedni plik</tns:JPK>\r\n", olderCsv = "KodFormularza;poprzedni\r\n";
    qz::test::ExpectOlderOrNewUnderEachName(
        {[&](const std::string& root) {
             // Everything is set up under the folder passed in, so the older pair and the hand-off
             // record sit in the place this attempt works on, while the company's data stays in
             // the shared fixture.
             PrepareCommand(co, "2019-05-01", "2019-05-31", root);
             std::filesystem::create_directories(root + "/JPK");
             std::ofstream(root + base + ".xml", std::ios::binary) << olderXml;
             std::ofstream(root + base + ".csv", std::ios::binary) << olderCsv;
         },
         [](const std::string&) {
             // The form is made and driven without being shown, and is gone when the function
             // returns.
             TJPK_KR_O form;
             form.UtworzBtn->click();
             form.WykonajBtn->click();
         },
         [&](const std::string& root) { return std::vector<std::string>{root + base + ".xml", root + base + ".csv"}; },
         {olderXml, olderCsv}, "Nie można zapisać pliku", "bez zmian", "nie tworzą pary"});
}

TEST(JpkVatForm, ReadOnlyOutputIsReportedAndNoFileLeft) {
    qz::test::EnsureApplication();
    JpkCompany co;
    PrepareCommand(co, "2019-05-01", "2019-05-31");
    std::ofstream(co.param + "/JPK") << "x";  // the output folder cannot be made
    qz::test::ScriptedMessages msgs;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("", [&](QDialog& d) {
        auto& form = static_cast<TJPK_KR_O&>(d);
        form.UtworzBtn->click();
        msgs.Expect(MessageKind::WarningOk, "Uwaga - błąd zapisu !");
        form.WykonajBtn->click();
        return 0;
    });
    // The result tells that the form was opened, not that files were saved: it is true here
    // although the save failed.
    EXPECT_TRUE(RunJpkForm(nullptr));
    EXPECT_TRUE(std::filesystem::is_regular_file(co.param + "/JPK"));
    // Anything beyond these two would be a leftover of the failed save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(co.param), {}), 2);  // Par_dll.XML and JPK
    EXPECT_EQ(qz::core::Ctx().CurrentMonth, 7);
}

TEST(JpkVatForm, PeriodEndingAfterTheTimestampIsWarnedAndTheFormStaysUsable) {
    qz::test::EnsureApplication();
    JpkCompany co;
    PrepareCommand(co, "2019-02-01", "2999-12-31");
    qz::test::ScriptedMessages msgs;
    // Scripted before the form exists because its constructor gives the warning. The year 2999
    // keeps the end of the period later than the creation time whenever the test is run.
    msgs.ExpectContaining(MessageKind::WarningOk, " Data Do dnia : 2999-12-31\r Data wytworzenia JPK : ");
    TJPK_KR_O form;
    EXPECT_TRUE(form.Loaded());
    // The month is taken from the start of the period, February, not from its December end.
    EXPECT_EQ(qz::core::Ctx().CurrentMonth, 2);
    form.UtworzBtn->click();
    EXPECT_TRUE(form.LayWykonaj->isEnabled());
}

TEST(JpkVatForm, MissingHandOffIsReportedAndTheFormNotShown) {
    qz::test::EnsureApplication();
    JpkCompany co;
    // PrepareCommand isn't used, so the parameter folder has no Par_dll.XML in it.
    qz::core::ResetContext();
    qz::core::Ctx().ParamFolderPath = co.param;
    qz::core::Ctx().CurrentMonth = 4;
    qz::test::ScriptedMessages msgs;
    msgs.Expect(MessageKind::WarningOk, "Uwaga !", "Nie znaleziono zbioru Par_dll.XML");
    EXPECT_FALSE(RunJpkForm(nullptr));
    // The form never got as far as switching to a period, so the month must still be the one set
    // above.
    EXPECT_EQ(qz::core::Ctx().CurrentMonth, 4);
}

}  // namespace

// ---- Hostile texts and amounts ------------------------------------------------------------

// Texts as an import or a careless typist may leave them: control characters go,
// a text left blank takes "BRAK" (with its warning), and the file validates.
TEST(JpkVatFiles, HostileTextsNeverMakeAnInvalidFile) {
    // Texts and amounts stored before the store rule, as the writer may still meet them.
    qz::test::DataFromBefore old;
    // Each case gives the stored texts, the warnings they cause and what the files should then
    // hold. Control characters vanish, but a tab, CR or LF becomes one blank each, so "A\tB\r\nC"
    // turns into "A B  C" with two blanks before the C. The number with \x03 is split into two
    // literals because a hex escape would otherwise swallow the digits after it.
    const struct {
        const char* what;
        std::string name, street, invoice, nip;
        std::vector<std::string> warnings;  // texts the run's warnings contain, in order
        std::string nameInFile, invoiceInFile;
    } cases[] = {
        {"controls", "FIRMA\x01 ABC\x1A", "DŁUGA\x1F", "FV\x02/1/2019", "123\x03" "4567890", {}, "FIRMA ABC",
         "FV/1/2019"},
        {"blanks", "     ", "   ", "  ", "1234567890",
         {"Błędny numer faktury", "Błędna nazwa"}, "BRAK", "BRAK"},
        // The messages show the control characters as blanks.
        {"only controls", "\x01\x02\x1A", "\x07", "\x0B\x0C", "1234567890",
         {"Błędny numer faktury :   \r", "Błędna nazwa :     kontrahenta"}, "BRAK", "BRAK"},
        {"only C1 and non-characters", "\xC2\x85\xEF\xBF\xBF", "\x7F", "\xC2\x9F", "1234567890",
         {"Błędny numer faktury :  \r", "Błędna nazwa :    kontrahenta"}, "BRAK", "BRAK"},
        {"tabs and line ends", "A\tB\r\nC", "X\tY", "FV\t2", "1234567890", {}, "A B  C", "FV 2"},
        // DEL, C1 and the non-characters U+FFFE/U+FFFF, as bank or VAT-CSV imports once let in.
        {"DEL", "FIRMA\x7F ABC", "DŁUGA\x7F", "11-03-00009-\x7FSP", "1234567890", {}, "FIRMA ABC",
         "11-03-00009-SP"},
        {"C1", "FIRMA\xC2\x80 ABC\xC2\x9F", "DŁUGA\xC2\x85", "F\xC2\x85Z/3", "1234567890", {}, "FIRMA ABC", "FZ/3"},
        {"U+FFFE and U+FFFF", "FIRMA\xEF\xBF\xBE ABC\xEF\xBF\xBF", "ŁÓDZKA\xEF\xBF\xBF", "FV\xEF\xBF\xBE/7",
         "1234567890", {}, "FIRMA ABC", "FV/7"},
        {"letters beside them", "ŚŹśźł\xC2\x9F", "Łąka", "FV/ł", "1234567890", {}, "ŚŹśźł", "FV/ł"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new company for each case keeps one case's contractor and files out of the next.
        JpkCompany co;
        co.AddContractor(2019, "HOST", c.name, c.nip, "", c.street, "5");
        JpkDoc d;
        d.dowod = "10-07-00001";
        d.datad = "2019-07-02";
        d.symbol = "HOST";
        d.faktura = c.invoice;
        d.n22 = 100;
        d.v22 = 23;
        co.AddDoc(2019, d);
        JpkVatInput in = co.Input("2019-07-01", "2019-07-31");
        // The company's own name gets a control character as well, so the head of the file is
        // tested along with the rows.
        in.subject.fullName = "FIRMA\x01 HANDLOWA";
        qz::test::ScriptedMessages msgs;
        for (const auto& w : c.warnings) msgs.ExpectContaining(MessageKind::WarningOk, w);
        msgs.ExpectContaining(MessageKind::WarningOk, "Brak danych w rejestrze ZAKUPÓW");
        msgs.Expect(MessageKind::InformationOk, "Utworzono plik JPK_VAT!");
        const JpkVatOutcome out = WriteJpkVatFiles(in, nullptr);
        ASSERT_TRUE(out.written);
        VALIDATE(out.xmlPath);
        for (const std::string& path : {out.xmlPath, out.csvPath}) {
            const std::string bytes = qz::test::ReadBytes(path);
            // The unsigned type matters: with a signed char every byte from 0x80 up would be
            // negative, count as below 0x20 and fail on ordinary Polish letters.
            for (unsigned char ch : bytes) EXPECT_FALSE(ch < 0x20 && ch != '\t' && ch != '\r' && ch != '\n') << path;
            // These two checks suit the XML only. In the Windows-1250 CSV the bytes 0x80 to 0x9F
            // include real letters, such as 0x9F for ź, and aren't C1 controls.
            if (path == out.xmlPath) {
                EXPECT_EQ(qz::os::CheckXmlText(bytes).fault, qz::os::XmlTextFault::None);
                EXPECT_FALSE(qz::os::CheckXmlText(bytes).blankable) << "DEL or C1 in " << path;
            }
        }
        const ReadBack rb = Read(out.xmlPath);
        ASSERT_EQ(rb.salesRows, 1);
        EXPECT_EQ(rb.sales[0].at("NazwaKontrahenta"), c.nameInFile);
        EXPECT_EQ(rb.sales[0].at("DowodSprzedazy"), c.invoiceInFile);
        // The same digits are expected in every case, also in the first one, where a control
        // character is stored in the middle of the number.
        EXPECT_EQ(rb.sales[0].at("NrKontrahenta"), "1234567890");
    }
}

// Amounts beyond the schema's amount type (18 digits, 2 of them decimal), in a
// row or in a control sum, refuse the run naming the document and the field:
// no file is left and no sum wraps.
TEST(JpkVatFiles, AmountsBeyondTheSchemaRefuseTheRunNamingDocumentAndField) {
    // Texts and amounts stored before the store rule, as the writer may still meet them.
    qz::test::DataFromBefore old;
    // Eighteen digits with two decimals leave 16 before the point, so 10^16 is the first whole
    // amount that is too large. In the last case each tax of 4 * 10^15 fits and so do two of them
    // together; the third brings the sum to 1.2 * 10^16, so the refusal must name document 3 and
    // the control field.
    const struct {
        const char* what;
        double n22, v22;
        int documents;
        std::string named;  // the document and field of the refusal
    } cases[] = {
        {"net of 10^16", 1e16, 0, 1, "Dowód księgowy : 10-07-00001\rPole K_19 = 10 000 000 000 000 000,00"},
        {"net of 10^18", 1e18, 0, 1, "Dowód księgowy : 10-07-00001\rPole K_19 = 1 000 000 000 000 000 000,00"},
        {"VAT of -10^18", 100, -1e18, 1, "Dowód księgowy : 10-07-00001\rPole K_20 = -1 000 000 000 000 000 000,00"},
        {"a sum past the schema", 100, 4e15, 3, "Dowód księgowy : 10-07-00003\rPole PodatekNalezny = "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JpkCompany co;
        co.AddContractor(2019, "KLIENT", "KLIENT SA", "1234567890");
        for (int i = 1; i <= c.documents; ++i) {
            JpkDoc d;
            // Appending a single digit keeps the number in the form 10-07-00001, which works for
            // up to nine documents.
            d.dowod = "10-07-0000" + std::to_string(i);
            d.datad = "2019-07-02";
            d.n22 = c.n22;
            d.v22 = c.v22;
            co.AddDoc(2019, d);
        }
        qz::test::ScriptedMessages msgs;
        msgs.ExpectContaining(MessageKind::WarningOk,
                              "Kwota poza zakresem pliku JPK_VAT (najwyżej 18 cyfr, w tym 2 po przecinku) :\r" + c.named);
        const JpkVatOutcome out = WriteJpkVatFiles(co.Input("2019-07-01", "2019-07-31"), nullptr);
        EXPECT_FALSE(out.written);
        // The amounts are refused before the output folder is made, so there is nothing to clean
        // up.
        EXPECT_FALSE(std::filesystem::exists(co.param + "/JPK"));
        // One message in all: the run stops at the sales and doesn't go on to report the empty
        // purchase register.
        ASSERT_EQ(msgs.Shown().size(), 1u);
        EXPECT_NE(msgs.Shown()[0].text.find("Pliki JPK_VAT nie zostały utworzone."), std::string::npos);
    }
}
