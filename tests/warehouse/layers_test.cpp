// Stock layers: the key, which lines make layers, the rebuild from the open
// year's lines and the year the layers belong to.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "MagDocsFixture.h"
#include "platform/db/Query.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/StockLayers.h"
#include "support/DataFromBefore.h"
#include "support/FailingWrites.h"
#include "support/WriteFaultWalk.h"

using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;

namespace {

struct Layer {
    double received, issued;
    std::string symbol, date;
};

std::map<std::string, Layer> ReadLayers(const std::string& folder) {
    std::map<std::string, Layer> out;
    Table t;
    t.Open(folder, "Stankont.db");
    for (t.First(); !t.Eof(); t.Next())
        out[t.FieldByName("SYMBOLCEN").AsString()] = {t.FieldByName("DILOSCP").AsDouble(),
                                                      t.FieldByName("DILOSCR").AsDouble(),
                                                      t.FieldByName("DKONTO").AsString(),
                                                      t.FieldByName("DATAP").AsString()};
    return out;
}

class MagLayers : public qz::test::MagDocsFixture {
protected:
    void TearDown() override {
        CloseStockLayers();
        ForgetStockLayersYear();
        MagDocsFixture::TearDown();
    }
};

}  // namespace

TEST(StockLayerKey, GeneralPriceTextWithADecimalPointOnEveryDesktop) {
    // One year has one key form whatever desktop opens it.
    for (const QLocale& desktop : {QLocale(QLocale::Polish, QLocale::Poland), QLocale::c()}) {
        QLocale::setDefault(desktop);
        EXPECT_EQ(StockLayerKey("ABC", 12.5), "ABC_12.5");
        EXPECT_EQ(StockLayerKey("ABC", 12.0), "ABC_12");
        EXPECT_EQ(StockLayerKey("ABC", 0.1 + 0.2), "ABC_0.3");
        // A long symbol and a long price make a key over 25 characters; it is kept whole.
        EXPECT_NE(StockLayerKey("ABCDEFGHIJKLMNO", 1234567.89), StockLayerKey("ABCDEFGHIJKLMNO", 1234567.88));
        EXPECT_GT(StockLayerKey("ABCDEFGHIJKLMNO", 1234567.89).size(), 25u);
        // Prices are told apart to the grosz: 2.505 is the layer of 2.51.
        EXPECT_EQ(StockLayerKey("ABC", 2.505), "ABC_2.51");
    }
    QLocale::setDefault(QLocale::c());
}

TEST(StockLayerLines, WhichLinesMakeLayers) {
    EXPECT_TRUE(LineMakesLayer("ABC", 1, 12.5));
    EXPECT_FALSE(LineMakesLayer("ABC", 0.00001, 12.5));
    EXPECT_TRUE(LineMakesLayer("ABC", 0.00002, 12.5));
    EXPECT_FALSE(LineMakesLayer("ABC", 1, 0.01));
    EXPECT_FALSE(LineMakesLayer("", 1, 12.5));
}

TEST_F(MagLayers, RebuildFromTheOpenYearsLines) {
    OpenYear(3);
    const std::string company = qz::warehouse::Mag().CompanyDataPath;
    AddLine(1, "20-03- 0001-ZKP", "ABC", 10, 12.5, "2019-03-01");
    AddLine(2, "10-03- 0001-SPI", "ABC", 4, 12.5, "2019-03-05");
    AddLine(3, "20-03- 0002-ZKP", "ABC", 2, 13.0, "2019-03-06");
    AddLine(4, "00-00-00000-BO", "XYZ12", 7, 1.25, "2019-01-01");
    {
        // A quantity of five decimals, stored before the store rule.
        qz::test::DataFromBefore old;
        AddLine(5, "20-03- 0002-ZKP", "TINY", 0.00001, 5, "2019-03-06");
    }
    AddLine(6, "20-03- 0002-ZKP", "CHEAP", 3, 0.01, "2019-03-06");
    AddLine(7, "20-03- 0002-ZKP", "", 3, 5, "2019-03-06");
    ASSERT_TRUE(RebuildStockLayers());
    EXPECT_TRUE(StankontT().Active());
    auto layers = ReadLayers(company);
    ASSERT_EQ(layers.size(), 3u);
    const Layer& abc = layers.at("ABC_12.5");
    EXPECT_EQ(abc.received, 10);
    EXPECT_EQ(abc.issued, 4);
    EXPECT_EQ(abc.date, "2019-03-05");
    EXPECT_EQ(layers.at("ABC_13").received, 2) << "a second price is a second layer";
    EXPECT_EQ(layers.at("XYZ12_1.25").received, 7) << "the opening balance is received";

    // A rebuild replaces the layers; it never adds onto the old rows.
    ASSERT_TRUE(RebuildStockLayers());
    EXPECT_EQ(ReadLayers(company).at("ABC_12.5").received, 10);
    // The table inside the file keeps the file's name, and no work file is left.
    qz::db::Query q(company);
    q.SetSQL("SELECT COUNT(*) FROM Stankont");
    q.Open();
    EXPECT_EQ(q.Fields().size(), 1u);
    EXPECT_FALSE(q.IsEmpty());
    for (const auto& e : std::filesystem::directory_iterator(company))
        EXPECT_EQ(e.path().filename().string().rfind(".qzbuild", 0), std::string::npos) << e.path();
}

TEST_F(MagLayers, LayersBelongToTheOpenYear) {
    OpenYear(3, "1", 2020);
    AddLine(1, "20-03- 0001-ZKP", "NEW20", 5, 2, "2020-03-01");
    ASSERT_TRUE(EnsureStockLayers());
    EXPECT_TRUE(StockLayersCurrent());
    Dm().CloseYearData();
    CloseStockLayers();

    OpenYear(3, "1", 2019);
    EXPECT_FALSE(StockLayersCurrent()) << "Stankont.db lies in the company folder and holds 2020";
    AddLine(1, "20-03- 0001-ZKP", "OLD19", 3, 2, "2019-03-01");
    ASSERT_TRUE(EnsureStockLayers());
    auto layers = ReadLayers(qz::warehouse::Mag().CompanyDataPath);
    EXPECT_EQ(layers.count("NEW20_2"), 0u);
    EXPECT_EQ(layers.count("OLD19_2"), 1u);
}

TEST_F(MagLayers, FailedRebuildIsReportedAndKeepsTheOldTable) {
    OpenYear(3);
    AddLine(1, "20-03- 0001-ZKP", "ABC", 10, 12.5, "2019-03-01");
    ASSERT_TRUE(RebuildStockLayers());
    std::filesystem::remove(Year("WZOR", 2019) / "Notym.db");
    qz::test::ScriptedMessages messages;
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "Problem podczas próby utworzenia zbioru : Stankont.db");
    EXPECT_FALSE(RebuildStockLayers());
    EXPECT_FALSE(StockLayersCurrent());
    EXPECT_EQ(ReadLayers(qz::warehouse::Mag().CompanyDataPath).count("ABC_12.5"), 1u);
}

// An I/O error once, or a full disk from then on, at any write, sync or rename of the
// company folder during a rebuild: the layers hold every layer of the lines, or the
// rebuild said it failed and the old layers are as they were; the next rebuild
// completes.
TEST_F(MagLayers, ARebuildUnderAFailingDiskIsWholeOrSaidToHaveFailed) {
    OpenYear(3);
    const std::string company = qz::warehouse::Mag().CompanyDataPath;
    for (int i = 1; i <= 30; ++i)
        AddLine(i, "20-03- 0001-ZKP", "T" + std::to_string(100 + i), 2, 5, "2019-03-01");
    ASSERT_TRUE(RebuildStockLayers());
    CloseStockLayers();
    const std::string file = Table::FilePath(company, "Stankont.db");
    const std::string kept = company + "/kept-layers";
    std::filesystem::copy_file(file, kept);
    AddLine(31, "20-03- 0001-ZKP", "NOWY", 2, 5, "2019-03-02");
    const auto putBackOld = [&] {
        CloseStockLayers();
        for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(file + side);
        std::filesystem::copy_file(kept, file, std::filesystem::copy_options::overwrite_existing);
    };
    int calls = 0;
    {
        qz::test::HeardMessages heard;
        qz::test::FailingWrites count(company, 0);
        ASSERT_TRUE(RebuildStockLayers());
        calls = count.Calls();
    }
    for (auto fault : {qz::test::WriteFault::IoErrorOnce, qz::test::WriteFault::DiskFull}) {
        for (int at : qz::test::WalkPoints(calls, 40)) {
            SCOPED_TRACE(testing::Message() << int(fault) << " at " << at << " of " << calls);
            putBackOld();
            std::string failure;
            bool built = false;
            {
                qz::test::FailingWrites fail(company, at, fault);
                built = RebuildStockLayers(&failure);
            }
            CloseStockLayers();
            const auto layers = ReadLayers(company);
            if (built) {
                EXPECT_EQ(layers.size(), 31u);
            } else {
                EXPECT_NE(failure.find("Stankont.db"), std::string::npos) << failure;
                EXPECT_TRUE(layers.size() == 30u || layers.size() == 31u) << layers.size();
            }
            ASSERT_TRUE(RebuildStockLayers());
            EXPECT_EQ(ReadLayers(company).size(), 31u);
            if (HasFailure()) return;
        }
    }
}
