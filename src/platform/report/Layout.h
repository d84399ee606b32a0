#pragma once
// Laying out a report template over its data sources into pages.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/Value.h"
#include "platform/report/DataSource.h"
#include "platform/report/Document.h"
#include "platform/report/Template.h"

namespace qz::report {

// The form's value handler: given a variable's name, fills its value; a value
// left null prints as nothing. Called as the system's report GetValue handlers are.
using ValueHandler = std::function<void(const std::string& name, db::Value& value)>;

// Data sources by the names the template's expressions use (letter case ignored).
using DataSources = std::map<std::string, ReportDataSource*>;

// Width of a one-line text in millimetres, for word wrap.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double WidthMm(std::string_view utf8, double points, bool bold) = 0;
};

// Measures with the font's real metrics (needs a QGuiApplication); without one
// running, a fixed average character width is used.
std::unique_ptr<TextMeasurer> MakeTextMeasurer(const std::string& fontFamily);

// Lays the template out: in the template's widths, and once more with its amount
// columns widened when an amount of the run needs it (ReportTemplate::columns).
// Throws std::invalid_argument when the template's master band names a data
// source that is not given.
Document LayOut(const ReportTemplate& tpl, const DataSources& sources, const ValueHandler& values,
                TextMeasurer* measurer = nullptr);

}  // namespace qz::report
