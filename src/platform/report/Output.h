#pragma once
// Output of laid-out reports: drawing on any QPainter (preview, printer, PDF),
// PDF files, CSV files, and printing through a replaceable port.
#include <functional>
#include <memory>
#include <string>

#include "platform/report/Document.h"

class QPainter;
class QPrinter;
class QWidget;

namespace qz::report {

// Draws one page; `pxPerMm` is the device's scale, `origin` its top-left corner in device units.
void PaintPage(QPainter& painter, const Document& doc, const Page& page, double pxPerMm, double originX = 0,
               double originY = 0);

// PDF with the report's font embedded (DejaVu Sans carries the Polish letters).
// The PDF and CSV files are written beside the destination and put in its place
// only when whole; false (with the message for the operator in `error`) leaves an
// older file of the name as it was.
bool WritePdf(const Document& doc, const std::string& path, std::string* error = nullptr);

// The laid-out rows, one line per row, cells separated by ";", in Windows-1250
// with CRLF line ends. A cell holding ';', '"' or a line break is quoted.
std::string CsvBytes(const Document& doc);
bool WriteCsv(const Document& doc, const std::string& path, std::string* error = nullptr);

// Prints pages from..to (1-based, 0 = last) on a printer already set up. Printing
// to a PDF file writes it as WritePdf does; false then sets the message for the
// operator in `error`.
bool PrintDocument(const Document& doc, QPrinter& printer, int fromPage = 1, int toPage = 0,
                   std::string* error = nullptr);

// Printing on the printers the system offers. The default asks with the print
// dialog; tests put in their own so that nothing waits for an operator.
class PrintPort {
public:
    virtual ~PrintPort() = default;
    // True when the report was sent to a printer; a file that could not be written
    // is told to the operator.
    virtual bool Print(const Document& doc, QWidget* parent) = 0;
};

class DialogPrintPort : public PrintPort {
public:
    bool Print(const Document& doc, QWidget* parent) override;
};

// What the dialog's port does once the print dialog is accepted: prints the pages
// the dialog chose, and tells the operator when a file could not be written.
bool PrintAsChosen(const Document& doc, QPrinter& printer);

PrintPort& CurrentPrintPort();
void SetPrintPort(std::shared_ptr<PrintPort> port);  // null restores the dialog

}  // namespace qz::report
