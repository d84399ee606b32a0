// One table of texts an operator types into the fields of złote and grosze, and
// what each field makes of them: the amount it stores, or a refusal. Every field
// reads the text the same way and keeps to whole grosze, so what is stored is
// what the screen shows; each field keeps its own sign rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "documents/TOPrzelNewH.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"
#include "settlements/SettlementBook.h"
#include "shared/TypedAmount.h"
#include "statements/EReportXml.h"

namespace {

using Stored = std::optional<double>;   // nothing: refused

Stored Transfer(const std::string& typed) {
    double amount = 0;
    return qz::documents::TransferAmountRefusal(typed, amount).empty() ? Stored(amount) : std::nullopt;
}

Stored Settled(const std::string& typed) {
    const qz::shared::TypedAmount read = qz::shared::ReadTypedGrosze(typed);
    return qz::settlements::SettledAmountRefusal(read, typed, 1e12, true).empty() ? Stored(read.value) : std::nullopt;
}

Stored BalanceSheet(const std::string& typed) {
    const qz::statements::FormAmount read = qz::statements::ReadFormAmount(typed, "A.I");
    return read.refusal.empty() ? Stored(read.value) : std::nullopt;
}

// A cell of a grid that stores typing, over a real shown as an amount.
Stored GridCell(const std::string& typed) {
    qz::data::ClientDataSet ds;
    ds.AddField("KWOTA", qz::data::DataType::Float);
    ds.CreateDataSet();
    ds.AppendRecord({qz::db::Value(500.0)});
    qz::data::DataSetModel model(&ds);
    model.SetEditable(true);
    const bool taken = model.setData(model.index(0, 0), QString::fromStdString(typed));
    if (!taken) {
        EXPECT_FALSE(model.LastError().empty()) << typed;
        EXPECT_EQ(ds.FieldByName("KWOTA").AsFloat(), 500.0) << typed;
        return std::nullopt;
    }
    return ds.FieldByName("KWOTA").AsFloat();
}

TEST(TypedAmounts, EveryFieldOfGroszeReadsAndRefusesAlike) {
    const Stored no;
    const struct {
        const char* typed;
        Stored transfer, settled, balance, cell;
    } cases[] = {
        {"1 234,56", 1234.56, 1234.56, 1234.56, 1234.56},
        {"12,5", 12.5, 12.5, 12.5, 12.5},
        {"1234.5", 1234.5, 1234.5, 1234.5, 1234.5},
        {"0,01", 0.01, 0.01, 0.01, 0.01},
        {"0,004", no, no, no, no},   // stored as 0,004 yet shown 0,00
        {"0,005", no, no, no, no},   // rounded to 0,01 without a word
        {"1.234", no, no, no, no},   // a dot before three digits is no thousands' separator
        {"1.234,56", no, no, no, no},
        {"1e5", no, no, no, no},
        {"12x", no, no, no, no},
        {"10000000000000", no, no, no, no},
        {"-5", no, no, -5.0, -5.0},   // a transfer and a clearing are never negative
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Transfer(c.typed), c.transfer);
        EXPECT_EQ(Settled(c.typed), c.settled);
        EXPECT_EQ(BalanceSheet(c.typed), c.balance);
        EXPECT_EQ(GridCell(c.typed), c.cell);
    }
    // A refusal of more than two decimals quotes the text as typed.
    EXPECT_EQ(qz::shared::TypedAmountFaultText("KWOTA", "0,004", qz::shared::ReadTypedGrosze("0,004")),
              "Sprawdź wprowadzoną kwotę : 0,004\rMaksymalna liczba cyfr po przecinku nie może przekroczyć 2"
              "\rProgram wyświetla liczby z dwoma miejscami po przecinku.");
}

// An integer cell reads a whole number as typed, never "1e5" as 100000, and
// says its refusal in Polish.
TEST(TypedAmounts, AnIntegerCellTakesOnlyAWholeNumber) {
    qz::data::ClientDataSet ds;
    ds.AddField("K10", qz::data::DataType::Integer);
    ds.CreateDataSet();
    ds.AppendRecord({qz::db::Value(7)});
    qz::data::DataSetModel model(&ds);
    model.SetEditable(true);
    for (const char* typed : {"1e5", "1,5", "abc", "99999999999"}) {
        EXPECT_FALSE(model.setData(model.index(0, 0), QString(typed))) << typed;
        EXPECT_EQ(model.LastError(), std::string("Błędna liczba: ") + typed);
        EXPECT_EQ(ds.FieldByName("K10").AsInteger(), 7) << typed;
    }
    EXPECT_TRUE(model.setData(model.index(0, 0), QString("1 200")));
    EXPECT_EQ(ds.FieldByName("K10").AsInteger(), 1200);
}

}  // namespace
