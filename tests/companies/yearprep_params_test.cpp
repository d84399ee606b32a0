// Year parameters and the income-tax scale: the rows a year gets from nothing,
// from the previous year and from the old layouts.
#include "companies/YearParams.h"
#include "yearprep_support.h"

namespace qz::test {
namespace {

using qz::companies::PrepRun;
using qz::companies::YearFolders;
using qz::core::Ctx;
using qz::db::Value;

TEST(TaxScale, RowsByYear) {
    struct Case {
        int year;
        double p1, p2, p3;
        std::optional<double> prog1, prog2, relief;
    };
    const Case cases[] = {
        {2006, 19, 30, 40, std::nullopt, std::nullopt, std::nullopt},
        {2007, 19, 30, 40, 43405, 85528, 572.54},
        {2008, 19, 30, 40, 85528, 999999, 556.02},
        {2009, 18, 32, 32, 85528, 999999, 556.02},
        {2019, 18, 32, 32, 85528, 999999, 556.02},
        {2020, 18, 32, 32, std::nullopt, std::nullopt, std::nullopt},  // after the build year: rates only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        auto s = qz::companies::TaxScaleFor(c.year);
        EXPECT_EQ(s.proc1, c.p1);
        EXPECT_EQ(s.proc2, c.p2);
        EXPECT_EQ(s.proc3, c.p3);
        EXPECT_EQ(s.prog1, c.prog1);
        EXPECT_EQ(s.prog2, c.prog2);
        EXPECT_EQ(s.reducingAmount, c.relief);
    }
}

TEST(YearParamsDefaults, VatRatesChangeIn2011) {
    auto rate = [](const qz::companies::FieldValues& v, const std::string& n) {
        for (const auto& [k, x] : v)
            if (k == n) return x.AsDouble();
        return -1.0;
    };
    auto y2010 = qz::companies::DefaultYearParams(2010, "2010");
    auto y2011 = qz::companies::DefaultYearParams(2011, "2011");
    EXPECT_EQ(std::vector<double>({rate(y2010, "STVAT22"), rate(y2010, "STVAT07"), rate(y2010, "STVAT05"),
                                   rate(y2010, "STVAT03")}),
              std::vector<double>({22, 7, 6, 3}));
    EXPECT_EQ(std::vector<double>({rate(y2011, "STVAT22"), rate(y2011, "STVAT07"), rate(y2011, "STVAT05"),
                                   rate(y2011, "STVAT03")}),
              std::vector<double>({23, 8, 7, 5}));
    EXPECT_EQ(qz::companies::MonthDayPart("2018-07-01"), "-07-01");
    EXPECT_EQ(qz::companies::MonthDayPart(""), "-01-01");  // a missing date never gives a bare year
}

class YearParamsTest : public YearPrepTest {
protected:
    void RunParams() {
        PrepRun run(Ctx(), YearFolders::FromContext(Ctx()));
        qz::os::MakeFolders(run.f.yearFolder);
        qz::companies::RunSteps(run, {{"Paramqz.db", qz::companies::PrepareYearParams}});
        ASSERT_TRUE(run.report.Succeeded());
    }
    Row Params(int year) { return Rows(Year(year), "Paramqz.db").at(0); }
};

TEST_F(YearParamsTest, CarryOverKeepsTheFiscalYearStartAndTheNumberingFrom2019) {
    struct Case {
        int year;
        std::string source;  // table of the previous year
        std::string nrRejMc;
        std::string dataBO;
        std::string wantNrRejMc, wantDataBO;
    };
    const Case cases[] = {
        {2018, "Paramqz.db", "1", "2017-07-01", "0", "2018-07-01"},
        {2019, "Paramqz.db", "1", "2018-07-01", "1", "2019-07-01"},
        {2019, "Paramqz.db", "0", "2018-01-01", "0", "2019-01-01"},
        {2019, "Param7a.db", "", "", "0", "2019-01-01"},
    };
    ScriptedMessages msgs;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + " from " + c.source + " " + c.nrRejMc);
        std::filesystem::remove_all(company);
        qz::os::MakeFolders(common);
        qz::os::MakeFolders(Year(c.year - 1));
        qz::db::TableDef def = qz::companies::LayoutAs("Paramqz.db", c.source);
        Row src{{"ROK", std::to_string(c.year - 1)}, {"STVAT22", 23.0}, {"STCIT", 9.0},
                {"KTOODBIOR", "202"}, {"VATKWART", 1}, {"CITPIT", "1"}};
        if (c.source == "Param7a.db") {
            def.fields.resize(20);  // the old layout ends with CITPIT
        } else {
            src["MaskaKont"] = 1;
            src["DataBO"] = c.dataBO;
            src["NrRejMc"] = c.nrRejMc;
        }
        MakeTable(Year(c.year - 1), def, {src});
        ChooseYear(c.year);
        RunParams();
        Row p = Params(c.year);
        EXPECT_EQ(S(p["ROK"]), std::to_string(c.year));
        EXPECT_EQ(S(p["NrRejMc"]), c.wantNrRejMc);
        EXPECT_EQ(S(p["DataBO"]), c.wantDataBO);
        EXPECT_EQ(p["STCIT"].AsDouble(), 9);
        EXPECT_EQ(S(p["KTOODBIOR"]), "202");
        EXPECT_EQ(p["VATKWART"].AsInt(), 1);
        EXPECT_EQ(p["MaskaKont"].AsInt(), c.source == "Param7a.db" ? 0 : 1);
        EXPECT_EQ(p["STVATZW"].AsDouble(), 0);
    }
}

TEST_F(YearParamsTest, ATableWithNrRejMcOrMoreThan22FieldsIsLeftUntouched) {
    ChooseYear(2019);
    qz::os::MakeFolders(Year(2019));
    MakeTable(Year(2019), qz::companies::Layout("Paramqz.db"),
              {{{"ROK", "2019"}, {"NrRejMc", "0"}, {"DataBO", "2019-03-01"}}});
    RunParams();
    Row p = Params(2019);
    EXPECT_EQ(S(p["NrRejMc"]), "0");
    EXPECT_EQ(S(p["DataBO"]), "2019-03-01");
    EXPECT_TRUE(p["STVAT22"].IsNull());
}

TEST_F(YearParamsTest, TaxScaleIsConvertedOnceAndAYearRowIsAddedOnlyWhenMissing) {
    qz::db::TableDef old = qz::companies::LayoutAs("Skalapodqz.db", "Skalapod.db");
    MakeTable(param, old, {{{"ROK", "2006"}, {"PROC1", 19.0}, {"PROC2", 30.0}, {"PROC3", 40.0}, {"PROG1", 37024.0}}});
    ChooseYear(2009);
    ScriptedMessages msgs;
    auto runScale = [&] {
        PrepRun run(Ctx(), YearFolders::FromContext(Ctx()));
        qz::companies::RunSteps(run, {{"Skalapodqz.db", qz::companies::PrepareTaxScale}});
        EXPECT_TRUE(run.report.Succeeded());
    };
    runScale();
    EXPECT_FALSE(qz::db::Table::Exists(param, "Skalapod.db"));
    auto rows = Rows(param, "Skalapodqz.db");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["PROG1"].AsDouble(), 37024);
    EXPECT_EQ(S(rows[1]["ROK"]), "2009");
    EXPECT_EQ(rows[1]["PROC3"].AsDouble(), 32);
    EXPECT_EQ(rows[1]["PROG2"].AsDouble(), 999999);

    // A changed row of the year stays as it is; another company adds nothing.
    Ctx().CompanyDataPath = qz::os::JoinPath(rq, "FIRMA2");
    runScale();
    EXPECT_EQ(Rows(param, "Skalapodqz.db").size(), 2u);
}

// A value the settings may not hold, met on the carry of the parameters or on an
// older scale table, is named with its field and value and not carried (the
// year's own value takes its place); the rest of the step goes on and the values
// within the limits are carried as they are.
TEST_F(YearParamsTest, ValuesOutOfTheSettingsLimitsAreNamedAndNotCarried) {
    struct Case {
        const char* field;
        double value;
        double kept;  // what the new row holds
        bool named;
    };
    // Carried into 2019 from 2018: the defaults are 23/8/7/5 and 19.
    const Case params[] = {
        {"STVAT22", 150, 23, true}, {"STVAT07", -5, 8, true},  {"STVAT03", 1e20, 5, true},
        {"STCIT", -3, 19, true},    {"STVAT05", 99, 99, false},
    };
    ScriptedMessages msgs;
    qz::os::MakeFolders(Year(2018));
    Row src{{"ROK", "2018"}, {"DataBO", "2018-01-01"}, {"NrRejMc", "1"}};
    for (const Case& c : params) src[c.field] = c.value;
    MakeTable(Year(2018), qz::companies::Layout("Paramqz.db"), {src});
    ChooseYear(2019);
    for (const Case& c : params)
        if (c.named) msgs.ExpectContaining(qz::ui::MessageKind::WarningOk, std::string("pole ") + c.field + " ma wartość");
    RunParams();
    EXPECT_EQ(msgs.Pending(), 0u);
    Row p = Params(2019);
    for (const Case& c : params) EXPECT_EQ(p[c.field].AsDouble(), c.kept) << c.field;

    // An older scale file, its kinds added, and an old one converted: each value
    // out of range is named and replaced by the scale of its year.
    const Case scale[] = {
        {"PROC1", 150, 18, true},       {"PROC2", 32, 32, false},         {"PROG1", -85528, 85528, true},
        {"PROG2", 2e13, 999999, true},  {"ULGAPOD12X", -5, 556.02, true},
    };
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "Skalapod.db" : "Skalapodqz.db");
        std::filesystem::remove_all(param);
        qz::os::MakeFolders(param);
        Row row{{"ROK", "2019"}};
        for (const Case& c : scale) row[c.field] = c.value;
        // Written before the amount kinds: plain numbers.
        qz::db::TableDef def = qz::companies::LayoutAs("Skalapodqz.db", old ? "Skalapod.db" : "Skalapodqz.db");
        for (auto& f : def.fields) f.kind = qz::db::NumberKind::Plain;
        MakeTable(param, def, {row});
        for (const Case& c : scale)
            if (c.named) msgs.ExpectContaining(qz::ui::MessageKind::WarningOk, std::string("pole ") + c.field + " ma wartość");
        PrepRun run(Ctx(), YearFolders::FromContext(Ctx()));
        qz::companies::RunSteps(run, {{"Skalapodqz.db", qz::companies::PrepareTaxScale}});
        EXPECT_TRUE(run.report.Succeeded());
        EXPECT_EQ(msgs.Pending(), 0u);
        auto rows = Rows(param, "Skalapodqz.db");
        ASSERT_EQ(rows.size(), 1u);
        for (const Case& c : scale) EXPECT_EQ(rows[0][c.field].AsDouble(), c.kept) << c.field;
    }
}

}  // namespace
}  // namespace qz::test
