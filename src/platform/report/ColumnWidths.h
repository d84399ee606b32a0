#pragma once
// The widths a run gives a template's table columns (ReportTemplate::columns):
// the template's own, or wider amount columns where an amount of the run needs
// them, taken from the text columns.
#include <optional>
#include <vector>

#include "platform/report/Template.h"

namespace qz::report {

// The edges of the template's columns, left to right: one more than its columns.
std::vector<double> ColumnEdges(const ReportTemplate& t);

// The index of the amount column whose edges are the text's own, or -1.
int AmountColumnOf(const ReportTemplate& t, const TextObject& o);

// The template with each amount column as wide as `needs` asks (mm per column; a
// need not over the template's width asks nothing), the room taken from the text
// columns in proportion to their widths, each keeping at least kTextKept of its
// own; every text and line edge lying on a column edge moved with it. Nothing when
// every amount fits its template width.
constexpr double kTextKept = 0.4;
std::optional<ReportTemplate> Widened(const ReportTemplate& t, const std::vector<double>& needs);

}  // namespace qz::report
