#pragma once
// Reads report files back with outside tools: the workbook through Debian's
// openpyxl, the PDF through poppler's pdftotext and pdftoppm.

#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace korvi::testing {

// The output of `program args`, failing the test when it does not exit 0.
QString run_tool(const QString &program, const QStringList &args);

// The rows of the workbook's sheet `sheet`: each cell [type, value] or null.
QJsonArray xlsx_rows(const QString &path, const QString &sheet = QStringLiteral("Transactions"));
QStringList xlsx_sheet_names(const QString &path);

// The document's text, in reading order, one line per text line.
QString pdf_text(const QString &path);
int pdf_page_count(const QString &path);

}  // namespace korvi::testing
