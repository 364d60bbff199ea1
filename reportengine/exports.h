#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace vx::reportengine {

class PreparedReport;

enum class ExportFormat { Pdf, Csv, SimpleText, PlainText, Jpeg, Html, Xml, Excel };

struct ExportFilter {
    ExportFormat format;
    QString caption;    // Spanish, as the preview's menu shows it
    QString extension;  // without the dot
};
const std::vector<ExportFilter>& exportFilters();

// Writes the prepared report to `path`. False with a Spanish reason on failure.
// JPEG writes one image per page: "name.jpg" for one page, "name_1.jpg",
// "name_2.jpg"... for more.
bool exportReport(const PreparedReport& report, ExportFormat format, const QString& path, QString* error);

// Rows as the spreadsheet exports see them: one printed band per row, its
// texts from left to right, without page footers or headers printed again
// on a new page.
std::vector<QStringList> reportRows(const PreparedReport& report);
// Each page laid on a character grid (10, 12 or 17 characters per inch by the
// smallest type on it, one line per row of texts), as a dot-matrix printer is
// fed; pages end with a form feed.
QString plainText(const PreparedReport& report);

} // namespace vx::reportengine
