#pragma once
// While an editable document is open its entries are out of the running balances
// (in memory only, until its close puts them back). The chart of accounts is then
// not written to its table: its changes wait for the document's close, which
// stores them together with the document.
namespace qz::documents {

bool ChartHeldByOpenDocument();
void HoldChartForOpenDocument(bool held);

}  // namespace qz::documents
