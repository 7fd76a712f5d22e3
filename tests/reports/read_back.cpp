/*
 * Runs outside command-line tools and parses their output for the report tests. Every helper goes
 * through run_tool, which waits up to 60 seconds. On a timeout, a crash or a non-zero exit it
 * records a test failure and returns an empty string. The workbook helpers parse the reader
 * script's JSON array of sheet objects, and the PDF helpers pass the file to poppler's tools.
 */
#include "tests/reports/read_back.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace korvi::testing {

QString run_tool(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

namespace {

QJsonArray read_book(const QString &path) {
    // Empty output from a failed run parses to an empty array, so xlsx_rows then reports the sheet
    // as missing.
    return QJsonDocument::fromJson(run_tool(KORVI_DEBIAN_PYTHON, {KORVI_READ_XLSX, path}).toUtf8()).array();
}

}  // namespace

QJsonArray xlsx_rows(const QString &path, const QString &sheet) {
    for (const auto &s : read_book(path))
        if (s.toObject()["name"].toString() == sheet) return s.toObject()["rows"].toArray();
    ADD_FAILURE() << "no sheet " << sheet.toStdString();
    return {};
}

QStringList xlsx_sheet_names(const QString &path) {
    QStringList out;
    for (const auto &s : read_book(path)) out << s.toObject()["name"].toString();
    return out;
}

QString pdf_text(const QString &path) { return run_tool("pdftotext", {"-layout", path, "-"}); }

int pdf_page_count(const QString &path) {
    const QString info = run_tool("pdfinfo", {path});
    auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Gives -1 when no Pages line is found, which includes a failed run that returned nothing.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace korvi::testing
