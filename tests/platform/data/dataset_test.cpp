/*
 * These tests drive the in-memory dataset through its life: fields are defined, rows appended,
 * views chosen by index, range, filter or master, and changes logged, cancelled, merged, saved as
 * an XML packet or applied to a table file. Most tests build their own small dataset and check
 * literal results, so the expected orders and counts follow from the sample rows in the helpers
 * below. The packet tests add temporary files and compare exact bytes, and the table tests open
 * further handles on the same file to see what really reached it. Steps within a test build on one
 * another: the current record, the edit mode and the change log carry over from line to line.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

using namespace qz::data;
using qz::db::Value;
namespace db = qz::db;

namespace {

// A small register: DOWOD, DATAD, SUMAD, KSIEGN.
void MakeRegister(ClientDataSet& ds) {
    // The rows are appended through the normal path, so they sit in the change log as four inserts
    // until a test calls MergeChangeLog. They are deliberately in no sorted order, and several
    // tests name the rows by this position.
    ds.AddField("DOWOD", DataType::String, 15);
    ds.AddField("DATAD", DataType::String, 10);
    ds.AddField("SUMAD", DataType::Float);
    ds.AddField("KSIEGN", DataType::Short);
    ds.CreateDataSet();
    // Two rows fall in March 2019, one in February 2019 and one in March 2018, and two of the four
    // have KSIEGN 1. The counts expected by the filter, range and locate tests come from these
    // values, so changing a row here changes them too.
    ds.AppendRecord({"100301", "2019-03-02", 100.0, 1});
    ds.AppendRecord({"100201", "2019-02-10", 50.0, 0});
    ds.AppendRecord({"210302", "2019-03-15", 20.5, 1});
    ds.AppendRecord({"210101", "2018-03-01", 7.0, 0});
}

// Reads one field down the current view, so the result follows the active index, range, filter and
// master link. The walk moves the dataset's own cursor and leaves it past the last row; a caller
// that needs a current record afterwards must position it again.
std::vector<std::string> Column(ClientDataSet& ds, const char* field) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field).AsString());
    return out;
}

// The order of the fields matters: the table tests append rows as plain value lists in exactly
// this order, NRLP first and TEKST last.
db::TableDef RegisterDef() {
    db::TableDef d;
    d.fileName = "Rejestrqz.db";
    d.fields = {db::I("NRLP"), db::A("DOWOD", 15), db::N("SUMAD"), db::A("DATAD", 10), db::A("TEKST", 60)};
    d.primaryKey = {"NRLP"};
    // LSTDOWX allows a DOWOD once in the table. Repeating a DOWOD is how the apply tests provoke a
    // refused row while the other rows of the same apply go through.
    d.indexes = {{"LSTDOWX", {"DOWOD"}, true, false, false}};
    return d;
}

}  // namespace

TEST(ClientDataSet, NullIsKeptApartFromZeroAndEmptyText) {
    ClientDataSet ds;
    ds.AddField("A", DataType::String, 5);
    ds.AddField("N", DataType::Integer);
    ds.CreateDataSet();
    // The first row holds real values that happen to be empty and zero, the second holds nulls in
    // the same fields; the checks below tell the two apart by IsNull.
    ds.AppendRecord({"", 0});
    ds.AppendRecord({Value(), Value()});
    ds.First();
    EXPECT_FALSE(ds.FieldByName("a").IsNull());
    EXPECT_FALSE(ds.FieldByName("n").IsNull());
    ds.Next();
    EXPECT_TRUE(ds.FieldByName("A").IsNull());
    EXPECT_TRUE(ds.FieldByName("N").IsNull());
    // A null still reads as 0 through AsInteger, so code that must tell a missing number from a
    // zero has to ask IsNull first.
    EXPECT_EQ(ds.FieldByName("N").AsInteger(), 0);
    // Text is cut to the width; a non-number in a number field is refused.
    ds.Edit();
    // The width counts letters, not bytes: seven Polish letters take 14 bytes in UTF-8, and a
    // width of 5 keeps the first five of them, 10 bytes, without splitting one.
    ds.FieldByName("A").SetValue("ąęśćżźó");
    EXPECT_EQ(ds.FieldByName("A").AsString(), "ąęśćż");
    EXPECT_THROW(ds.FieldByName("N").SetValue("abc"), DataSetError);
    // Cancel leaves edit mode, so the assignment after it fails for want of an Edit, although "x"
    // itself would fit the field.
    ds.Cancel();
    EXPECT_THROW(ds.FieldByName("A").SetValue("x"), DataSetError);  // not in edit mode
}

TEST(ClientDataSet, CursorIndexesAndKeySearch) {
    ClientDataSet ds;
    MakeRegister(ds);
    EXPECT_EQ(ds.RecordCount(), 4);
    // Field names are matched in any letter case. Dates kept as year-month-day text sort in
    // calendar order, so 2018-03-01 comes first and 2019-03-15 last.
    ds.SetIndexFieldNames("Datad;Dowod");
    EXPECT_EQ(Column(ds, "DOWOD"), (std::vector<std::string>{"210101", "100201", "100301", "210302"}));
    // Column walked to the end, which is why Eof holds here; Last then makes the fourth row
    // current again, and RecNo counts from 1.
    EXPECT_TRUE(ds.Eof());
    ds.Last();
    EXPECT_EQ(ds.RecNo(), 4);
    ds.Prior();
    EXPECT_EQ(ds.FieldByName("DOWOD").AsString(), "100301");

    // The index is added under one letter case and selected under another. Its order is by number:
    // compared as texts, descending, "7" would come first and "100" last.
    ds.AddIndex("SumDesc", "SUMAD", {.descending = true});
    ds.SetIndexName("sumdesc");
    EXPECT_EQ(Column(ds, "SUMAD"), (std::vector<std::string>{"100", "50", "20.5", "7"}));
    // Deleting the index in use must not leave the dataset pointing at it: the active index name
    // falls back to empty.
    ds.DeleteIndex("SumDesc");
    EXPECT_EQ(ds.IndexName(), "");

    ds.SetIndexFieldNames("DOWOD");
    EXPECT_TRUE(ds.FindKey({"210302"}));
    EXPECT_EQ(ds.FieldByName("SUMAD").AsFloat(), 20.5);
    // The bookmark is taken on 210302 and used after two more searches, so it has to identify the
    // record itself and not depend on where the cursor went since.
    Bookmark b = ds.GetBookmark();
    EXPECT_FALSE(ds.FindKey({"999"}));
    // With the keys in the order 100201, 100301, 210101, 210302, the nearest to "2" is the first
    // key not below it, 210101. FindKey would find nothing for the same value.
    ds.FindNearest({"2"});
    EXPECT_EQ(ds.FieldByName("DOWOD").AsString(), "210101");
    ds.GotoBookmark(b);
    EXPECT_EQ(ds.FieldByName("DOWOD").AsString(), "210302");
    // The bounds are compared as whole texts, not as prefixes: 100201 and 100301 lie between "1"
    // and "2", while 210101 is longer than "2" and sorts after it, so two rows remain.
    ds.SetRange({"1"}, {"2"});
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.CancelRange();
    EXPECT_EQ(ds.RecordCount(), 4);

    // A case-insensitive index finds "ab" under "AB" with Polish letters too.
    ClientDataSet t;
    t.AddField("S", DataType::String, 10);
    t.CreateDataSet();
    // The order shows that folding is at work: by bytes "Bęben" would come before "ala", because
    // capital letters have lower codes. The rows are also appended out of order, so insertion
    // order cannot pass for the sorted one.
    for (const char* s : {"Żaba", "ala", "Bęben"}) t.AppendRecord({s});
    t.AddIndex("ci", "S", {.caseInsensitive = true});
    t.SetIndexName("ci");
    EXPECT_EQ(Column(t, "S"), (std::vector<std::string>{"ala", "Bęben", "Żaba"}));
    EXPECT_TRUE(t.FindKey({"żABA"}));
}

TEST(ClientDataSet, LocateOnSeveralFieldsWithOptions) {
    ClientDataSet ds;
    MakeRegister(ds);
    // The values pair with the field list by position. Two rows have KSIEGN 0, and it takes the
    // second field to pick 210101 out of them.
    EXPECT_TRUE(ds.Locate("ksiegn;DATAD", {0, "2018-03-01"}));
    EXPECT_EQ(ds.FieldByName("DOWOD").AsString(), "210101");
    EXPECT_FALSE(ds.Locate("DATAD", {"2019-03"}));
    // Without the option the whole value has to match, so "2019-03" finds nothing. With partialKey
    // it matches as a beginning; both March 2019 rows qualify and the first in row order, 100301,
    // becomes current.
    EXPECT_TRUE(ds.Locate("DATAD", {"2019-03"}, {.partialKey = true}));
    EXPECT_EQ(ds.FieldByName("DOWOD").AsString(), "100301");
}

TEST(ClientDataSet, FilterExpressions) {
    ClientDataSet ds;
    MakeRegister(ds);
    // A trailing * in a quoted text matches by beginning. As an example of precedence and NOT,
    // (SUMAD < 100) keeps 50, 20.5 and 7, and dropping the rows dated 2019 leaves just 7, so the
    // count is 1. The OR case takes 100 and 50 by amount and adds 210101 by its number, giving 3.
    struct Case {
        const char* expr;
        int count;
    } cases[] = {
        {"[DATAD] = '2019-03*'", 2},
        {"[datad] <> '2019-03*'", 2},
        {"Datad = '2019-03*' AND KSIEGN = 1", 2},
        {"SUMAD >= 50 OR [DOWOD] = '210101'", 3},
        {"NOT (SUMAD > 20) ", 1},
        {"(SUMAD < 100) AND NOT ([DATAD] = '2019*')", 1},
        {"DOWOD <= '100301'", 2},
    };
    // Filtering is switched on before an expression is given, so each SetFilter in the loop has to
    // rebuild the view at once for RecordCount to be right.
    ds.SetFiltered(true);
    for (const auto& c : cases) {
        ds.SetFilter(c.expr);
        EXPECT_EQ(ds.RecordCount(), c.count) << c.expr;
    }
    // An incomplete expression and an unknown field are both refused by SetFilter itself, not
    // later when rows are read.
    EXPECT_THROW(ds.SetFilter("[DATAD] = "), DataSetError);
    EXPECT_THROW(ds.SetFilter("[NOPE] = 1"), DataSetError);
    // A predicate too, together with the expression.
    ds.SetFilter("[DATAD] = '2019-03*'");
    ds.OnFilterRecord = [](ClientDataSet& d) { return d.FieldByName("SUMAD").AsFloat() > 50; };
    // The handler was assigned while the view was already built, so the view is rebuilt
    // explicitly. The expression keeps the amounts 100 and 20.5, and the handler then drops 20.5.
    ds.RefreshView();
    EXPECT_EQ(ds.RecordCount(), 1);
    // Switching filtering off suspends the expression and the handler together, and all four rows
    // are back.
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST(ClientDataSet, ChangeLogCancelAndMerge) {
    ClientDataSet ds;
    MakeRegister(ds);
    // Makes the four appended rows the starting state. Without this they would count as inserts,
    // and the later CancelUpdates would take them away as well.
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.First();
    ds.Edit();
    ds.FieldByName("SUMAD").SetValue(1.0);
    ds.Post();
    // The edited row is still current after Post, so Next goes to 100201 and that is the row
    // deleted. One edit, one delete and one insert make three changes, while the row count is 4 -
    // 1 + 1 = 4.
    ds.Next();
    ds.Delete();
    ds.AppendRecord({"300101", "2019-01-01", 3.0, 0});
    EXPECT_EQ(ds.ChangeCount(), 3);
    EXPECT_EQ(ds.RecordCount(), 4);
    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0);
    // Cancelling puts the deleted row back in its old second place, drops the added one and
    // restores the edited amount, so the original order returns exactly.
    EXPECT_EQ(Column(ds, "DOWOD"), (std::vector<std::string>{"100301", "100201", "210302", "210101"}));
    ds.First();
    EXPECT_EQ(ds.FieldByName("SUMAD").AsFloat(), 100.0);
    // Emptying the dataset clears the log too: the four rows do not turn into four logged deletes.
    ds.EmptyDataSet();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST(ClientDataSet, HandlersValidationCalcAndPostEvents) {
    ClientDataSet ds;
    ds.AddField("KONTO1", DataType::String, 20);
    ds.AddField("KWOTA", DataType::Float);
    ds.AddField("NRTRANS", DataType::Integer);
    ds.AddCalcField("CWN", DataType::Float);
    // The handler leaves CWN unset while KONTO1 is empty. It assigns the calculated field through
    // the ordinary SetValue, which the dataset has to permit during the calculation.
    ds.OnCalcFields = [](ClientDataSet& d) {
        if (!d.FieldByName("KONTO1").AsString().empty()) d.FieldByName("CWN").SetValue(d.FieldByName("KWOTA").Value());
    };
    // The validator reads the new value through the field itself, so the value is already visible
    // there when the handler runs. Throwing refuses it, and the dataset then has to put the
    // earlier value back.
    ds.FieldByName("KONTO1").OnValidate = [](Field& f) {
        if (f.AsString().rfind("200", 0) == 0) throw ValidationError("Ten wiersz może mieć tylko jedno konto rozrachunkowe.");
    };
    // The display handler captures this buffer by reference, so it must outlive any use of NRTRANS
    // display text. It is larger than the 15-character format needs for the values used here.
    char buf[32];
    ds.FieldByName("NRTRANS").OnGetText = [&](const Field& f) {
        if (f.IsNull()) return std::string();
        std::snprintf(buf, sizeof buf, "%15.0f", f.AsFloat());
        return std::string(buf);
    };
    std::vector<std::string> events;
    ds.BeforePost = [&](ClientDataSet&) { events.push_back("before"); };
    ds.AfterPost = [&](ClientDataSet&) { events.push_back("after"); };
    // An exception thrown from BeforeDelete stops the deletion; the last checks of the test rely
    // on the row still being there.
    ds.BeforeDelete = [&](ClientDataSet&) { throw DataSetError("nie wolno"); };
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("KONTO1").SetValue("100");
    ds.FieldByName("KWOTA").SetValue(12.5);
    // CWN is already right before Post: setting KWOTA ran the handler with KONTO1 holding "100",
    // which let it copy 12.5.
    EXPECT_EQ(ds.FieldByName("CWN").AsFloat(), 12.5);  // recomputed on change
    try {
        ds.FieldByName("KONTO1").SetValue("200-01");
        FAIL() << "refused value was accepted";
    } catch (const ValidationError& e) {
        EXPECT_STREQ(e.what(), "Ten wiersz może mieć tylko jedno konto rozrachunkowe.");
    }
    // The refused "200-01" leaves the earlier "100" in place, and the record is still being
    // edited, so further assignments and Post go on as normal.
    EXPECT_EQ(ds.FieldByName("KONTO1").AsString(), "100");
    ds.FieldByName("NRTRANS").SetValue(42);
    ds.Post();
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
    // The value 42 printed in a field of 15 characters is 13 blanks and two digits. The stored
    // number is unaffected; the handler shapes the display text alone.
    EXPECT_EQ(ds.FieldByName("NRTRANS").DisplayText(), std::string(13, ' ') + "42");
    EXPECT_EQ(ds.FieldByName("CWN").AsFloat(), 12.5);
    EXPECT_THROW(ds.Delete(), DataSetError);
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(ClientDataSet, DetailFollowsMasterAndAggregatePerGroup) {
    ClientDataSet master;
    MakeRegister(master);
    ClientDataSet noty;
    noty.AddField("DOWOD", DataType::String, 15);
    noty.AddField("LP", DataType::Integer);
    noty.AddField("KWOTA", DataType::Float);
    noty.CreateDataSet();
    noty.AppendRecord({"100301", 1, 60.0});
    noty.AppendRecord({"100201", 1, 50.0});
    noty.AppendRecord({"100301", 2, 40.0});

    // Aggregate per DOWOD group over an index.
    noty.AddIndex("NrX", "DOWOD;LP");
    noty.SetIndexName("NrX");
    // The last argument is the number of leading index fields that form a group: 1 groups by
    // DOWOD, 0 takes the whole set. For 100301, Suma is 60 + 40 = 100, while Razem is 60 + 50 + 40
    // = 150.
    noty.AddAggregate("Suma", "SUM(KWOTA)", 1);
    noty.AddAggregate("Razem", "SUM(KWOTA)", 0);
    ASSERT_TRUE(noty.FindKey({"100301"}));
    EXPECT_DOUBLE_EQ(noty.AggregateValue("Suma").AsDouble(), 100.0);
    EXPECT_DOUBLE_EQ(noty.AggregateValue("Razem").AsDouble(), 150.0);
    // The group total belongs to the current record, so moving to 100201 changes Suma to 50
    // without redefining anything.
    noty.FindKey({"100201"});
    EXPECT_DOUBLE_EQ(noty.AggregateValue("Suma").AsDouble(), 50.0);

    // From here the detail shows the entries whose DOWOD equals that of the master's current row,
    // and each move of the master below rebuilds that view: two entries for 100301, one for
    // 100201.
    noty.SetMasterSource(&master, "DOWOD");
    master.First();
    EXPECT_EQ(noty.RecordCount(), 2);
    master.Next();  // 100201
    EXPECT_EQ(noty.RecordCount(), 1);
    // A new detail record takes the master's key.
    noty.Append();
    // DOWOD is left unset on purpose. If the new record did not get 100201 from the master, it
    // would fall outside the linked view and the count would stay at 1.
    noty.FieldByName("LP").SetValue(2);
    noty.Post();
    EXPECT_EQ(noty.RecordCount(), 2);
    EXPECT_EQ(noty.FieldByName("DOWOD").AsString(), "100201");
    master.Next();  // 210302: no entries
    EXPECT_EQ(noty.RecordCount(), 0);
    // Unlinking shows all the details again: the three original entries and the one added under
    // 100201.
    noty.SetMasterSource(nullptr, "");
    EXPECT_EQ(noty.RecordCount(), 4);
}

TEST(ClientDataSet, CloneCursorAndNotifications) {
    ClientDataSet ds;
    MakeRegister(ds);
    // With the appended rows merged, the single change counted later can come from nothing but the
    // edit made through the clone.
    ds.MergeChangeLog();
    // The clone shares the rows and the change log with its source but has its own cursor and
    // index. Sorting the clone by SUMAD therefore leaves the source in row order.
    auto clone = ds.CloneCursor();
    clone->SetIndexFieldNames("SUMAD");
    clone->First();
    EXPECT_EQ(clone->FieldByName("DOWOD").AsString(), "210101");
    ds.First();
    EXPECT_EQ(ds.FieldByName("DOWOD").AsString(), "100301");
    clone->Edit();
    // The new amount changes the clone's own sort key and moves the record from first to last
    // there. The source finds the same stored record with the new value, and the one shared log
    // counts one change.
    clone->FieldByName("SUMAD").SetValue(1000.0);
    clone->Post();
    ds.Locate("DOWOD", {"210101"});
    EXPECT_EQ(ds.FieldByName("SUMAD").AsFloat(), 1000.0);
    EXPECT_EQ(ds.ChangeCount(), 1);

    // A row appended through a clone gets the calculated fields of the dataset.
    ClientDataSet lines;
    lines.AddField("ILOSC", DataType::Float);
    lines.AddField("CENA", DataType::Float);
    lines.AddCalcField("CNETTO", DataType::Float);
    lines.OnCalcFields = [](ClientDataSet& d) {
        d.FieldByName("CNETTO").SetValue(d.FieldByName("ILOSC").AsFloat() * d.FieldByName("CENA").AsFloat());
    };
    lines.CreateDataSet();
    // No handler is set on the clone: the calculation comes from the dataset it was cloned from.
    // The result, 3 x 2.5 = 7.5, has to be visible from both sides.
    auto adder = lines.CloneCursor();
    adder->Append();
    adder->FieldByName("ILOSC").SetValue(3.0);
    adder->FieldByName("CENA").SetValue(2.5);
    adder->Post();
    EXPECT_EQ(adder->FieldByName("CNETTO").AsFloat(), 7.5);
    lines.First();
    EXPECT_EQ(lines.FieldByName("CNETTO").AsFloat(), 7.5);

    int changed = 0, all = 0;
    // The listener captures the counters by reference, so they must outlive the notifications sent
    // to it. It counts everything in one counter and DataSetChanged separately in the other.
    ds.AddListener([&](DataEvent e) {
        ++all;
        if (e == DataEvent::DataSetChanged) ++changed;
    });
    ds.DisableControls();
    ds.First();
    ds.Next();
    EXPECT_EQ(all, 0);
    // Two moves were made while controls were disabled and no event came through. Enabling them
    // again sends one DataSetChanged, which lets the views catch up in a single step.
    ds.EnableControls();
    EXPECT_EQ(changed, 1);
}

TEST(ClientDataSet, QtModelShowsDisplayTextCaptionsAndStyles) {
    ClientDataSet ds;
    MakeRegister(ds);
    ds.FieldByName("SUMAD").OnGetText = [](const Field& f) { return "<" + f.AsString() + ">"; };
    DataSetModel m(&ds);
    m.SetColumns({"dowod", "SUMAD"});
    m.SetCaption("SUMAD", "Kwota");
    m.SetReadOnly("DOWOD", true);
    // The handler is given the dataset and reads it as if the row being styled were current, so
    // the model has to serve row 1 wherever the user's cursor stands. An empty QVariant means no
    // special style.
    m.OnRowStyle = [](ClientDataSet& d, int role) -> QVariant {
        return role == Qt::ForegroundRole && d.FieldByName("KSIEGN").AsInteger() == 0 ? QVariant(QString("red")) : QVariant();
    };
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Kwota");
    // A column without a caption shows the field's own name, in the letter case of its definition
    // and not the "dowod" passed to SetColumns.
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "DOWOD");
    // Model rows count from 0, so row 1 is the second record, with SUMAD 50. The text comes
    // through OnGetText, which adds the angle brackets.
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), "<50>");
    EXPECT_EQ(m.data(m.index(1, 0), Qt::ForegroundRole).toString(), "red");
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::ForegroundRole).isValid());
    // A model shows and edits nothing until its form says it stores typed cells.
    EXPECT_FALSE(m.flags(m.index(2, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(2, 1), "33.5"));
    m.SetEditable(true);
    // Making the model editable does not override a column marked read-only.
    EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    // Writing a cell makes its record current: model row 2 is RecNo 3. That moves the dataset's
    // cursor, so code sharing the dataset sees the move.
    EXPECT_TRUE(m.setData(m.index(2, 1), "33.5"));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.FieldByName("SUMAD").AsFloat(), 33.5);
    // A number typed into a cell is read as a typed amount: the Polish format, never
    // "nan", "inf" or an exponent; a refused one leaves the value as it was.
    EXPECT_TRUE(m.setData(m.index(2, 1), "1 234,50"));
    EXPECT_EQ(ds.FieldByName("SUMAD").AsFloat(), 1234.5);
    // Several of these would pass a general number parser, so the check is on the typed format and
    // not on mere convertibility. After a refusal LastError quotes what was typed, and the
    // previous 1234.5 stays.
    for (const char* typed : {"nan", "inf", "-inf", "1e20", "0x10", "abc", "1,2,3"}) {
        EXPECT_FALSE(m.setData(m.index(2, 1), typed)) << typed;
        EXPECT_NE(m.LastError().find(typed), std::string::npos) << typed;
        EXPECT_EQ(ds.FieldByName("SUMAD").AsFloat(), 1234.5) << typed;
    }
}

// ---- XML data packets ---------------------------------------------------------------

TEST(DataPacket, RoundTripOfEveryTypeWithNullsAndSpecialCharacters) {
    qz::test::TempFolder tmp;
    ClientDataSet ds("cdsTest");
    ds.AddField("ID", DataType::AutoInc);
    ds.AddField("S", DataType::Short);
    ds.AddField("I", DataType::Integer);
    ds.AddField("TXT", DataType::String, 30);
    ds.AddField("KW", DataType::Float);
    ds.AddField("L", DataType::Boolean);
    ds.AddField("D", DataType::Date);
    ds.AddField("DT", DataType::DateTime);
    ds.AddField("M", DataType::Memo);
    // A calculated field is defined to show that it stays out of the packet: the value lists below
    // stop at M, and the copy read back has nine fields, not ten.
    ds.AddCalcField("C", DataType::Float);
    ds.CreateDataSet();
    ds.AppendRecord({1, -5, 2019, "Zażółć <gęślą> & \"jaźń\" 'x'", 0.1, true, "2019-03-15", "2019-03-15T10:20:30.250",
                     "linia 1\r\nlinia 2"});
    // This row mixes an empty text with nulls, and the next one is null throughout; the packet
    // must keep these apart.
    ds.AppendRecord({2, Value(), Value(), "", 1234.5, false, Value(), Value(), Value()});
    ds.AppendRecord({Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value()});
    std::string path = (tmp / "cdsTest.xml").string();
    ds.SaveToFile(path);

    std::string xml = ds.SaveToString();
    // The declaration stands on its own line; the packet itself is one line.
    EXPECT_EQ(xml.find('\n'), xml.find("?>") + 2);
    EXPECT_EQ(xml.find('\n', xml.find('\n') + 1), std::string::npos);
    // The schema is compared as one unbroken string, so the attribute order, the spelling of the
    // types and the absence of C are all part of the check.
    EXPECT_NE(xml.find("<FIELD attrname=\"ID\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"
                       "<FIELD attrname=\"S\" fieldtype=\"i2\"/><FIELD attrname=\"I\" fieldtype=\"i4\"/>"
                       "<FIELD attrname=\"TXT\" fieldtype=\"string\" WIDTH=\"30\"/><FIELD attrname=\"KW\" fieldtype=\"r8\"/>"
                       "<FIELD attrname=\"L\" fieldtype=\"boolean\"/><FIELD attrname=\"D\" fieldtype=\"date\"/>"
                       "<FIELD attrname=\"DT\" fieldtype=\"dateTime\"/><FIELD attrname=\"M\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
                       "</FIELDS><PARAMS/></METADATA>"),
              std::string::npos)
        << xml;
    // Dates lose their dashes, and the milliseconds follow the seconds without a dot: 10:20:30.250
    // becomes 10:20:30250. The line break is written as character references, because an XML
    // parser turns a literal one inside an attribute into a blank. The apostrophe can stay, since
    // the values stand in double quotes.
    EXPECT_NE(xml.find("TXT=\"Zażółć &lt;gęślą&gt; &amp; &quot;jaźń&quot; 'x'\" KW=\"0.1\" L=\"TRUE\" D=\"20190315\" "
                       "DT=\"20190315T10:20:30250\" M=\"linia 1&#013;&#010;linia 2\"/>"),
              std::string::npos)
        << xml;
    // A null is written by leaving its attribute out and an empty text as TXT="", so a row of
    // nulls becomes a bare ROW element.
    EXPECT_NE(xml.find("<ROW ID=\"2\" TXT=\"\" KW=\"1234.5\" L=\"FALSE\"/><ROW/></ROWDATA></DATAPACKET>"), std::string::npos);

    ClientDataSet back;
    back.LoadFromFile((tmp / "CDSTEST.XML").string());  // any letter case
    ASSERT_EQ(back.RecordCount(), 3);
    ASSERT_EQ(back.FieldCount(), 9);  // calculated fields are not saved
    ds.First();
    back.First();
    // Both datasets step together, and values are compared with their null state, so a null that
    // came back as an empty text would fail here.
    for (int r = 0; r < 3; ++r, ds.Next(), back.Next())
        for (int f = 0; f < 9; ++f)
            EXPECT_EQ(back.Fields(f).Value(), ds.Fields(f).Value()) << "row " << r << " field " << back.Fields(f).FieldName();
    EXPECT_EQ(back.FieldByName("TXT").Size(), 30);
    EXPECT_EQ(back.FieldByName("ID").Type(), DataType::AutoInc);
    // Writing the loaded copy again must give the same bytes, which shows that the types, widths
    // and formats survived as well as the values.
    EXPECT_EQ(back.SaveToString(), xml);
}

TEST(DataPacket, HandWrittenFixtureReadFieldByField) {
    ClientDataSet ds;
    ds.LoadFromFile(qz::test::Fixture("data/cdsfixture.xml").string());
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("ID").Type(), DataType::AutoInc);
    EXPECT_EQ(ds.FieldByName("ROK").Type(), DataType::Short);
    EXPECT_EQ(ds.FieldByName("SYMBOLU").Size(), 8);
    EXPECT_EQ(ds.ChangeCount(), 1);  // the row with RowState="4" comes back as inserted
    ds.First();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName("ROK").AsInteger(), 2019);
    EXPECT_EQ(ds.FieldByName("SYMBOLU").AsString(), "WZÓR");
    EXPECT_DOUBLE_EQ(ds.FieldByName("KWOTA").AsFloat(), 1234.5);
    EXPECT_TRUE(ds.FieldByName("AKTYWNY").AsBoolean());
    EXPECT_EQ(ds.FieldByName("DATAW").AsString(), "2019-03-15");
    EXPECT_EQ(ds.FieldByName("CZAS").AsString(), "2019-03-15T10:20:30");
    // Character references and entities are decoded on reading, and a memo keeps its line break.
    EXPECT_EQ(ds.FieldByName("UWAGI").AsString(), "a & b\r\n<c> \"d\"");
    ds.Next();
    EXPECT_EQ(ds.FieldByName("SYMBOLU").AsString(), "Łódź");
    EXPECT_TRUE(ds.FieldByName("ROK").IsNull());
    EXPECT_TRUE(ds.FieldByName("KWOTA").IsNull());
    EXPECT_TRUE(ds.FieldByName("AKTYWNY").IsNull());

    ClientDataSet bad;
    // Text that is not a number in an integer attribute fails the load instead of becoming 0 or
    // null. A file that does not exist raises the same error type below.
    EXPECT_THROW(bad.LoadFromString("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" "
                                    "fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA><ROW A=\"x1\"/></ROWDATA></DATAPACKET>"),
                 DataSetError);
    EXPECT_THROW(bad.LoadFromFile("/nonexistent/none.xml"), DataSetError);
}

TEST(DataPacket, TextsXmlCanCarryPassXmllintAndReadBackEqual) {
    qz::test::TempFolder tmp;
    ClientDataSet ds("cdsTexts");
    ds.AddField("TXT", DataType::String, 80);
    ds.AddField("M", DataType::Memo);
    ds.CreateDataSet();
    // The texts cover a tab, all three kinds of line break, quotes and markup, Polish letters, and
    // a character that takes four bytes in UTF-8. The same text goes to a one-line field and to a
    // memo, since the two read back differently.
    const std::vector<std::string> texts = {"kol1\tkol2", "linia\r\nnowa\nlf\rcr", "\"cudzysłów\" 'apostrof' <&>",
                                            "Zażółć gęślą jaźń ŻÓŁĆ", "€ ✓ 𝄞"};
    for (const auto& t : texts) ds.AppendRecord({t, t});
    const std::string path = (tmp / "cdsTexts.xml").string();
    ds.SaveToFile(path);
    // The outside check runs where xmllint is installed and is left out elsewhere; the comparison
    // after the reload runs in both cases.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    }
    // A one-line text reads its tab and line breaks back as blanks, as the tables keep it.
    const std::vector<std::string> oneLine = {"kol1 kol2", "linia  nowa lf cr", texts[2], texts[3], texts[4]};
    ClientDataSet back;
    back.LoadFromFile(path);
    back.First();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(back.FieldByName("TXT").AsString(), oneLine[i]);
        EXPECT_EQ(back.FieldByName("M").AsString(), texts[i]);
        back.Next();
    }
}

TEST(DataPacket, ValuesXmlCannotCarryAreRefusedNamingTheField) {
    // The last member is a piece of the expected message, so that the refusal is checked for its
    // reason and not just for having happened.
    struct Case {
        const char* field;
        Value value;
        const char* why;
    };
    // Dates have to be in the full year-month-day form with leading zeros and must exist in the
    // calendar: 2019-1-5 fails on form, 2019-02-30 on the day. Byte sequences cut short, such as a
    // lone \xc3, count as not UTF-8.
    const Case cases[] = {
        {"TXT", Value(std::string("a\x01b")), "control character"},
        {"TXT", Value(std::string("a\x1b[0m")), "control character"},
        {"M", Value(std::string("form\x0c")), "control character"},
        {"TXT", Value(std::string("\xff\xfe")), "not UTF-8"},
        {"TXT", Value(std::string("Gda\xf1sk")), "not UTF-8"},  // Windows-1250 bytes
        {"TXT", Value(std::string("\xc3")), "not UTF-8"},
        {"KW", Value(std::nan("")), "not a finite number"},
        {"KW", Value(HUGE_VAL), "not a finite number"},
        {"D", Value("2019-1-5"), "not a date"},
        {"D", Value("2019-02-30"), "not a date"},
        {"D", Value("20190105"), "not a date"},
        {"DT", Value("2019-01-05T25:00:00"), "not a date and time"},
        {"DT", Value("2019-13-05T10:00:00"), "not a date and time"},
    };
    for (const auto& c : cases) {
        ClientDataSet ds("cdsBad");
        ds.AddField("TXT", DataType::String, 20);
        ds.AddField("M", DataType::Memo);
        ds.AddField("KW", DataType::Float);
        ds.AddField("D", DataType::Date);
        ds.AddField("DT", DataType::DateTime);
        ds.CreateDataSet();
        // A good row comes first, so the refusal happens after the writer has already met valid
        // data; this gives the check for a leftover file its meaning.
        ds.AppendRecord({"dobry", Value(), 1.0, "2019-01-05", "2019-01-05T10:00:00"});
        ds.Append();
        ds.FieldByName(c.field).SetValue(c.value);
        // Post accepts the bad value. These limits belong to the XML packet, so the error appears
        // at the save and not while editing.
        ds.Post();
        qz::test::TempFolder tmp;
        const std::string path = (tmp / "cdsBad.xml").string();
        try {
            ds.SaveToFile(path);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.field << " " << c.value.AsString() << " was written";
        } catch (const DataSetError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(std::string("'") + c.field + "'"), std::string::npos) << what;
            EXPECT_NE(what.find(c.why), std::string::npos) << what;
        }
        // A refused save leaves nothing under the target name, not even the part that would have
        // been valid.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// The reader refuses at load, naming the field, every value its writer would
// refuse (so a packet that loads can be written back), and makes the DEL and C1
// characters that copies written before may hold blanks, in text and memo alike.
TEST(DataPacket, TheReaderRefusesWhatItsWriterCouldNotWriteBack) {
    // Puts the given attributes into a second row, after a good one. Tests that load such a packet
    // successfully therefore call Last to reach the row in question.
    auto packet = [](const std::string& row) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">"
               "<METADATA><FIELDS><FIELD attrname=\"TXT\" fieldtype=\"string\" WIDTH=\"40\"/>"
               "<FIELD attrname=\"M\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
               "<FIELD attrname=\"D\" fieldtype=\"date\"/><FIELD attrname=\"DT\" fieldtype=\"dateTime\"/>"
               "<FIELD attrname=\"KW\" fieldtype=\"r8\"/>"
               "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW TXT=\"dobry\"/><ROW " +
               row + "/></ROWDATA></DATAPACKET>";
    };
    // The same character is tried raw and as a reference, since the two take different ways
    // through a parser. The literal "\x01" "b" is split because a C++ hex escape takes in every
    // hex digit that follows, and b is one.
    const struct {
        std::string row;
        const char* field;  // nullptr: loads
        const char* why;
    } refused[] = {
        {"TXT=\"a\x01" "b\"", "TXT", "znak sterujący (kod 1)"},
        {"TXT=\"a&#1;b\"", "TXT", "znak sterujący (kod 1)"},
        {"M=\"a&#x1B;[0m\"", "M", "znak sterujący (kod 27)"},
        {"TXT=\"a\x1A\"", "TXT", "znak sterujący (kod 26)"},
        {"TXT=\"Gda\xf1sk\"", "TXT", "nie jest tekstem UTF-8"},
        {"M=\"\xc3\"", "M", "nie jest tekstem UTF-8"},
        {"TXT=\"x\xef\xbf\xbe\"", "TXT", "nie może zawierać"},  // U+FFFE raw
        {"TXT=\"x&#xFFFF;\"", "TXT", "nie może zawierać"},      // U+FFFF as a reference
        {"TXT=\"x&#xD800;\"", "TXT", "nie jest tekstem UTF-8"},  // a surrogate
        {"D=\"20190230\"", "D", "nie jest datą"},
        {"D=\"2019-1-5\"", "D", "nie jest datą"},
        {"DT=\"20190105T25:00:00000\"", "DT", "nie jest datą i godziną"},
        {"KW=\"inf\"", "KW", "nie jest liczbą skończoną"},
        {"KW=\"nan\"", "KW", "nie jest liczbą skończoną"},
    };
    for (const auto& c : refused) {
        ClientDataSet ds;
        try {
            ds.LoadFromString(packet(c.row));
            ADD_FAILURE() << c.row << " loaded";
        } catch (const DataSetError& e) {
            const std::string what = e.what();
            // Searching from position 0 and expecting 0 makes this a test of the beginning: the
            // message must open with the fixed words and the field name, while the reason may
            // stand anywhere after them.
            EXPECT_EQ(what.rfind(std::string("Nieprawidłowe dane XML: pole '") + c.field + "': ", 0), 0u) << what;
            EXPECT_NE(what.find(c.why), std::string::npos) << what;
        }
    }
    {
        // Read from a file, the refusal names the file and the field, in Polish.
        qz::test::TempFolder tmp;
        const std::string path = (tmp / "cdsKodyUST.xml").string();
        { std::ofstream(path) << packet("TXT=\"a&#1;b\""); }
        // The stream that wrote the file was a temporary, gone at the end of its statement, so the
        // text is flushed and the file closed before the load.
        ClientDataSet ds;
        try {
            ds.LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const DataSetError& e) {
            EXPECT_EQ(std::string(e.what()), "Nieprawidłowy plik danych XML " + path +
                                                 ":\rpole 'TXT': wartość zawiera znak sterujący (kod 1), którego "
                                                 "plik XML nie może zawierać");
        }
    }
    // DEL and C1 (raw or as references) load as blanks and write back as blanks;
    // the Windows-1250 letters Ś Ź ś ź (0x8C 0x8F 0x9C 0x9F there) and ł (C5 82) stay letters.
    ClientDataSet ds;
    // Blanking has to go by character and not by byte: Ś is C5 9A, and its second byte lies in the
    // same range as the C1 codes. C2 85 is one character and gives one blank; the DEL and 9F
    // references after "3" give two.
    ds.LoadFromString(packet("TXT=\"11-03-00009-\x7FSP\" M=\"F\xc2\x85Z/3&#127;&#x9F;\xc5\x9a\xc5\xb9\xc5\x9b\xc5\xba\xc5\x82\" "
                             "D=\"20190105\" DT=\"20190105T10:00:00000\""));
    ds.Last();
    EXPECT_EQ(ds.FieldByName("TXT").AsString(), "11-03-00009- SP");
    EXPECT_EQ(ds.FieldByName("M").AsString(), "F Z/3  ŚŹśźł");
    // A one-line text holds no tab or line break: blanks; a memo keeps its lines.
    ds.LoadFromString(packet("TXT=\"a&#9;b&#10;c&#13;d\" M=\"w1&#13;&#10;w2\""));
    ds.Last();
    EXPECT_EQ(ds.FieldByName("TXT").AsString(), "a b c d");
    EXPECT_EQ(ds.FieldByName("M").AsString(), "w1\r\nw2");
    // The packet with DEL and C1 is loaded again because the load before it replaced the rows;
    // this time the blanks are followed through a save and a second load.
    ds.LoadFromString(packet("TXT=\"11-03-00009-\x7FSP\" M=\"F\xc2\x85Z/3&#127;&#x9F;\xc5\x9a\xc5\xb9\xc5\x9b\xc5\xba\xc5\x82\" "
                             "D=\"20190105\" DT=\"20190105T10:00:00000\""));
    ds.Last();
    ClientDataSet back;
    back.LoadFromString(ds.SaveToString());
    back.Last();
    EXPECT_EQ(back.FieldByName("M").AsString(), "F Z/3  ŚŹśźł");
    // A value that reached a dataset with DEL or C1 is written as blanks.
    ds.Edit();
    // This value enters through SetValue and never passes the reader, so the writer has to do the
    // blanking itself. The literals are split because B and C are hex digits.
    ds.FieldByName("TXT").SetValue(std::string("A\x7F" "B\xc2\x80" "C"));
    ds.Post();
    EXPECT_NE(ds.SaveToString().find("TXT=\"A B C\""), std::string::npos);
}

TEST(DataPacket, AReadOnlyCopyIsNeverReplaced) {
    qz::test::TempFolder tmp;
    ClientDataSet ds("cdsKopia");
    ds.AddField("TXT", DataType::String, 20);
    ds.CreateDataSet();
    ds.AppendRecord({"archiwalny"});
    const std::string path = (tmp / "cdsKopia.xml").string();
    ds.SaveToFile(path);
    // Taken before the edit, so it holds what the file must still contain after the refused save.
    const std::string before = ds.SaveToString();
    // The folder is open to everyone, so replacing the file by a rename would be allowed there.
    // The refusal must therefore come from the file's own read-only mode.
    ASSERT_EQ(::chmod(tmp.Str().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ds.Edit();
    ds.FieldByName("TXT").SetValue("nowy");
    ds.Post();
    {
        // Root is not held back by permission bits, so a run as root would prove nothing. The
        // effective user is lowered for the save alone and restored before the file is read back
        // and the folder removed.
        const bool root = ::geteuid() == 0;
        if (root) { ASSERT_EQ(::seteuid(65534), 0); }  // permissions as an ordinary user sees them
        EXPECT_THROW(ds.SaveToFile(path), DataSetError);
        if (root) { ASSERT_EQ(::seteuid(0), 0); }
    }
    std::ifstream in(path);
    const std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, before);
    ::chmod(path.c_str(), 0644);
}

// A save leaves a copy that already holds exactly its rows as it is (the year's
// copies run to a hundred megabytes), and writes it again after any change of the
// rows or of the file.
TEST(DataPacket, ACopyHoldingTheseRowsStaysAndAnyChangeWritesItAgain) {
    qz::test::TempFolder tmp;
    const std::string path = (tmp / "cdsKopia.xml").string();
    ClientDataSet ds("cdsKopia");
    ds.AddField("TXT", DataType::String, 40);
    ds.AddField("KW", DataType::Float);
    ds.AddField("NR", DataType::Integer);
    ds.CreateDataSet();
    ds.AppendRecord({"Łódź – faktura", 12.5, 1});
    ds.AppendRecord({Value(), 0.0, 2});
    ds.AppendRecord({"trzeci", -3.25, 3});
    ds.SaveToFile(path);
    // A save marks the file with an extended attribute, by which a later save can know its own
    // copy. On a file system without such attributes the steps below cannot hold, so the test is
    // skipped; the size of 0 asks just whether the mark is there.
    if (::getxattr(path.c_str(), "user.qz.packet", nullptr, 0) < 0) GTEST_SKIP() << "no extended attributes here";

    // A save that writes puts a new file in place of the old one, which shows as a new inode
    // number. An unchanged number means the old file was left alone, even if both saves fall
    // within the same second.
    auto inode = [&] {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    };
    // Record numbers count from 1 and there is no index, so a number keeps naming the same row
    // until a row is deleted.
    auto setText = [&](int recNo, Value v) {
        ds.SetRecNo(recNo);
        ds.Edit();
        ds.FieldByName("TXT").SetValue(std::move(v));
        ds.Post();
    };
    // The steps run in order on the same dataset and file, and each starts from what the last one
    // saved. Reordering them breaks the expectations: the edit in place looks for "nowy", which an
    // earlier step adds.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool written;
    };
    // What decides is the content, not whether something was edited: a text changed to "inny" and
    // back again needs no writing. Null against empty text and -3.25 against 3.25 do count as
    // differences.
    const Step steps[] = {
        {"nothing changed", [] {}, false},
        {"a text changed", [&] { setText(1, "Łódź – korekta"); }, true},
        {"changed and changed back", [&] { setText(3, "inny"); setText(3, "trzeci"); }, false},
        {"a null became an empty text", [&] { setText(2, ""); }, true},
        {"an empty text became a null", [&] { setText(2, Value()); }, true},
        {"a number's sign", [&] {
             ds.SetRecNo(3);
             ds.Edit();
             ds.FieldByName("KW").SetValue(3.25);
             ds.Post();
         }, true},
        {"a row deleted", [&] { ds.SetRecNo(2); ds.Delete(); }, true},
        {"a row added", [&] { ds.AppendRecord({"nowy", 1.0, 4}); }, true},
        {"the file edited in place, same size", [&] {
             std::string bytes;
             {
                 std::ifstream in(path, std::ios::binary);
                 bytes.assign(std::istreambuf_iterator<char>(in), {});
             }
             bytes[bytes.find("nowy")] = 'N';
             // Opening for both reading and writing does not truncate, so the file keeps its inode
             // and its size while one letter changes. A check by size alone would miss this.
             std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
             out.write(bytes.data(), std::streamsize(bytes.size()));
             out.close();
             // Moves the modification time five seconds ahead so that it surely differs from that
             // of the save, whatever the clock's resolution; the access time is left as it is.
             const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 5, 0}};
             ::utimensat(AT_FDCWD, path.c_str(), later, 0);
         }, true},
        {"the file's mark removed", [&] { ::removexattr(path.c_str(), "user.qz.packet"); }, true},
    };
    for (const auto& step : steps) {
        const ino_t before = inode();
        step.change();
        ds.SaveToFile(path);
        EXPECT_EQ(inode() != before, step.written) << step.what;
        std::ifstream in(path, std::ios::binary);
        // The file must equal the current packet after each step, so a save that wrongly skipped
        // writing would fail here as well as on the inode.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ds.SaveToString()) << step.what;
    }
}

// ---- Tables ---------------------------------------------------------------------------

TEST(ClientDataSetTable, FailedCommitKeepsTheChangeLogAndTheNextApplyHasItsTransaction) {
    qz::test::TempFolder tmp;
    db::Table::Create(tmp.Str(), RegisterDef());
    db::Table t;
    t.Open(tmp.Str(), "Rejestrqz.db");
    ClientDataSet ds("cdsNotyRejT");
    ds.SetTable(&t);
    ds.Open();
    for (int i = 1; i <= 2000; ++i) ds.AppendRecord({i, "D" + std::to_string(i), 1.0 * i, "2019-01-02", std::string(50, 'x')});
    {
        // Holds files to the size the -wal file has now, so writing the 2000 rows runs out of
        // room. The limit ends with this block, and the applies after it can write again.
        qz::test::FileSizeLimit full(std::filesystem::file_size(t.Path() + "-wal"));
        try {
            ds.ApplyUpdates(-1);
            ADD_FAILURE() << "the apply went through";
        } catch (const std::exception& e) {
            // The caller must get the error that stopped the apply, not a second one raised while
            // undoing it.
            EXPECT_EQ(std::string(e.what()).find("rollback"), std::string::npos) << e.what();
        }
    }
    // After the failure the table has no open transaction, no rows were written, and the log still
    // holds all 2000 inserts, so the same work can be applied again.
    EXPECT_FALSE(t.InTransaction());
    EXPECT_EQ(ds.ChangeCount(), 2000);
    EXPECT_EQ(t.RecordCount(), 0);
    // A refused row in the next apply rolls back within its own transaction.
    ds.AppendRecord({2001, "D1", 1.0, "2019-01-02", "powtórzony"});
    // The added row repeats D1. With a limit of 0 a single refusal undoes the whole apply, while
    // -1 sets no limit: the 2000 good rows are written and one error is reported.
    EXPECT_TRUE(ds.ApplyUpdates(0).rolledBack);
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(ds.ApplyUpdates(-1).errorCount, 1);
    EXPECT_EQ(t.RecordCount(), 2000);
}

TEST(ClientDataSetTable, ChangesNotAppliedSurviveInTheCopyAndApplyFromIt) {
    qz::test::TempFolder tmp;
    db::Table::Create(tmp.Str(), RegisterDef());
    {
        // The writer lives in its own block, so its handle is gone before the dataset opens the
        // table.
        db::Table w;
        w.Open(tmp.Str(), "Rejestrqz.db");
        for (int i = 1; i <= 3; ++i) {
            w.Append();
            w.SetField("NRLP", i);
            w.SetField("DOWOD", "10010" + std::to_string(i));
            w.SetField("SUMAD", 10.0 * i);
            w.SetField("TEKST", "stary");
            w.Post();
        }
    }
    const std::string copy = (tmp / "cdsNotyRejT.xml").string();
    {
        db::Table t;
        t.Open(tmp.Str(), "Rejestrqz.db");
        ClientDataSet ds("cdsNotyRejT");
        ds.SetTable(&t);
        ds.Open();
        ds.First();
        ds.Edit();
        ds.FieldByName("TEKST").SetValue("nowy");
        ds.Post();
        ds.Next();
        ds.Delete();
        ds.AppendRecord({4, "100104", 40.0, "2019-01-04", "dopisany"});
        ds.AppendRecord({5, "100101", 50.0, "2019-01-05", "powtórzony"});  // LSTDOWX refuses it
        // One edit, one delete and two inserts. The last row repeats the DOWOD of row 1, but a
        // dataset does not check the table's unique index, so the clash waits for the apply.
        ASSERT_EQ(ds.ChangeCount(), 4);
        ds.SaveToFile(copy);  // as a save whose apply failed as a whole
    }
    ClientDataSet back("cdsNotyRejT");
    back.LoadFromFile(copy);
    EXPECT_EQ(back.ChangeCount(), 4);
    // Three table rows, less the deleted one, plus two added ones make four; the delete is carried
    // in the copy as a change without being shown.
    EXPECT_EQ(back.RecordCount(), 4);  // the deleted row is not shown
    db::Table t;
    t.Open(tmp.Str(), "Rejestrqz.db");
    // The table is attached without Open, so the rows and pending changes remain those read from
    // the copy.
    back.SetTable(&t);
    ApplyResult r = back.ApplyUpdates(-1);
    ASSERT_EQ(r.errorCount, 1);
    EXPECT_EQ(back.ChangeCount(), 1);
    std::map<std::string, std::string> rows;
    t.First();
    for (; !t.Eof(); t.Next()) rows[t.FieldByName("DOWOD").AsString()] = t.FieldByName("TEKST").AsString();
    // All three kinds of change arrived: 100101 has the edited text, 100102 is gone and 100104 was
    // added. The refused row did not disturb 100101, whose DOWOD it repeats.
    EXPECT_EQ(rows, (std::map<std::string, std::string>{{"100101", "nowy"}, {"100103", "stary"}, {"100104", "dopisany"}}));

    // The refused row goes on in the next copy, and only it.
    back.SaveToFile(copy);
    ClientDataSet again;
    again.LoadFromFile(copy);
    EXPECT_EQ(again.ChangeCount(), 1);
    EXPECT_EQ(again.RecordCount(), 4);
}


TEST(ClientDataSetTable, RefusedRowStaysInChangeLog) {
    qz::test::TempFolder tmp;
    db::Table::Create(tmp.Str(), RegisterDef());
    db::Table t;
    t.Open(tmp.Str(), "Rejestrqz.db");
    ClientDataSet ds("cdsNotyRejT");
    ds.SetTable(&t);
    ds.Open();
    ds.AppendRecord({1, "100101", 10.0, "2019-01-02", "a"});
    ds.AppendRecord({2, "100101", 20.0, "2019-01-03", "duplicate"});  // LSTDOWX is unique
    ds.AppendRecord({3, "100102", 30.0, "2019-01-04", "c"});
    ASSERT_EQ(ds.ChangeCount(), 3);

    ApplyResult none = ds.ApplyUpdates(0);  // one error is too many: nothing is written
    EXPECT_TRUE(none.rolledBack);
    EXPECT_EQ(ds.ChangeCount(), 3);
    EXPECT_EQ(t.RecordCount(), 0);

    ApplyResult r = ds.ApplyUpdates(-1);
    ASSERT_EQ(r.errorCount, 1);
    // The message carries the database's own wording for a broken unique index, and the kind tells
    // that the row was going in as an insert.
    EXPECT_NE(r.errors[0].message.find("UNIQUE"), std::string::npos) << r.errors[0].message;
    EXPECT_EQ(r.errors[0].kind, ApplyError::Kind::Insert);
    EXPECT_EQ(ds.ChangeCount(), 1);
    // The refused row remains in the dataset beside the two that were written; the log keeps it
    // alone, so the next apply will not write the others twice.
    EXPECT_EQ(ds.RecordCount(), 3);
    // The table is closed and opened again before counting, so the count comes from the file and
    // not from this handle's state.
    t.Close();
    t.Open(tmp.Str(), "Rejestrqz.db");
    EXPECT_EQ(t.RecordCount(), 2);
    // The refused row is still there to mend and apply again.
    ds.GotoBookmark(r.errors[0].record);
    ds.Edit();
    ds.FieldByName("DOWOD").SetValue("100103");
    ds.Post();
    EXPECT_TRUE(ds.ApplyUpdates(-1).Ok());
    EXPECT_EQ(ds.ChangeCount(), 0);
    t.Close();
    t.Open(tmp.Str(), "Rejestrqz.db");
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST(ClientDataSetTable, ApplyWritesOnlyChangedFields) {
    qz::test::TempFolder tmp;
    db::Table::Create(tmp.Str(), RegisterDef());
    {
        db::Table w;
        w.Open(tmp.Str(), "Rejestrqz.db");
        w.Append();
        w.SetField("NRLP", 1);
        w.SetField("DOWOD", "100101");
        w.SetField("SUMAD", 10.0);
        w.SetField("TEKST", "stary");
        w.Post();
    }
    db::Table t;
    t.Open(tmp.Str(), "Rejestrqz.db");
    ClientDataSet ds;
    ds.SetTable(&t);
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    {
        // Another writer changes SUMAD of the same row meanwhile.
        db::Table other;
        // The dataset read SUMAD as 10 before this writer sets it to 99, and it still holds the
        // old 10 when it applies.
        other.Open(tmp.Str(), "Rejestrqz.db");
        other.Edit();
        other.SetField("SUMAD", 99.0);
        other.Post();
    }
    ds.Edit();
    ds.FieldByName("TEKST").SetValue("nowy");
    ds.Post();
    // Applying writes TEKST alone. If the whole row were written, the stale 10 would overwrite the
    // other writer's 99, which the check through a separate handle would show.
    ASSERT_TRUE(ds.ApplyUpdates(-1).Ok());
    db::Table check;
    check.Open(tmp.Str(), "Rejestrqz.db");
    EXPECT_EQ(check.FieldByName("TEKST").AsString(), "nowy");
    EXPECT_EQ(check.FieldByName("SUMAD").AsDouble(), 99.0);
    // Refresh brings the other writer's value in.
    ds.Refresh();
    EXPECT_EQ(ds.FieldByName("SUMAD").AsFloat(), 99.0);
    // A deletion reaches the table too.
    ds.Delete();
    ASSERT_TRUE(ds.ApplyUpdates(-1).Ok());
    check.Close();
    check.Open(tmp.Str(), "Rejestrqz.db");
    EXPECT_TRUE(check.IsEmpty());
}
