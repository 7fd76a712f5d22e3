/*
 * Computes the report figures from rows and draws them as an A4 PDF through QPdfWriter and
 * QPainter. pdf_report_figures filters rows by month code for the period totals and category sums.
 * Balance and wallet balances come from the store's metrics over all rows. write_pdf_report draws
 * fixed sections through ReportPage, which tracks the vertical position in millimetres and starts
 * a new page when a line would pass the break.
 */
#include "reports/pdf_report.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include "store/metrics.h"

namespace korvi {

namespace {

// Sums per name in first-occurrence order, then largest first (ties keep
// their order).
NamedAmounts sorted_sums(const std::vector<std::pair<std::string, double>> &items) {
    // index maps each name to its slot in out, so repeats add to the first entry: (Food 5), (Rent
    // 9), (Food 6) gives Food 11, Rent 9.
    NamedAmounts out;
    std::map<std::string, std::size_t> index;
    for (const auto &[name, v] : items) {
        auto [it, inserted] = index.try_emplace(name, out.size());
        if (inserted) out.emplace_back(name, 0.0);
        out[it->second].second += v;
    }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return out;
}

}  // namespace

PdfReportFigures pdf_report_figures(const std::vector<TransactionRow> &rows, const std::vector<std::string> &wallets,
                                    const std::string &first, const std::string &last, const Rates &rates) {
    PdfReportFigures f;
    std::vector<std::pair<std::string, double>> expense, income;
    for (const auto &r : rows) {
        // A date shorter than YYYY-MM has no month and is skipped.
        if (r.date.size() < 7) continue;
        const std::string month = r.date.substr(0, 7);
        // Text comparison gives month order because both sides are fixed-width YYYY-MM codes.
        if (month < first || month > last) continue;
        const double ks = rates.to_ks(r.amount, r.currency);
        // Rows of any other type, such as transfers, count in neither total.
        if (r.type == "Income") {
            f.income += ks;
            income.emplace_back(r.category, ks);
        } else if (r.type == "Expense") {
            f.expense += ks;
            expense.emplace_back(r.category, ks);
        }
    }
    f.expense_by_category = sorted_sums(expense);
    f.income_by_category = sorted_sums(income);
    // The balance ignores the period: every row is passed to balance_of.
    f.balance = balance_of(rows, rates).balance;
    f.wallet_balances = wallet_balances(rows, wallets, rates);
    return f;
}

namespace {

// The family of a font file, registered once per process.
QString registered_family(const QString &file) {
    // addApplicationFont runs at most once per file path; a failed load caches an empty family
    // too.
    static std::mutex mutex;
    static std::map<QString, QString> families;
    std::lock_guard lock(mutex);
    auto it = families.find(file);
    if (it != families.end()) return it->second;
    const int id = QFontDatabase::addApplicationFont(file);
    // A negative id means the font could not be loaded, leaving the family empty.
    const QString family = id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString();
    families.emplace(file, family);
    return family;
}

// A page in millimetres: the writer's cells, lines and automatic page break.
class ReportPage {
public:
    ReportPage(QPdfWriter &writer, QPainter &painter, const PdfFontFiles &fonts)
        : m_writer(writer), m_painter(painter), m_px_per_mm(writer.resolution() / 25.4) {
        if (QFileInfo::exists(fonts.regular)) {
            m_family = registered_family(fonts.regular);
            // Bold counts as available only when its file exists and registers with a family.
            m_has_bold = QFileInfo::exists(fonts.bold) && !registered_family(fonts.bold).isEmpty();
        }
        // A missing or unloadable regular font leaves no family, and the page falls back to
        // Helvetica.
        if (m_family.isEmpty()) m_helvetica = true;
    }

    bool helvetica() const { return m_helvetica; }

    // One line as wide as the space between the margins, left-aligned, not
    // wrapped: 10 mm high from 14 pt up, else 7 mm; then the next line.
    void line(const QString &text, int size = 11, bool bold = false) {
        // Bold is applied in Helvetica or when the bold font loaded; otherwise the heading keeps
        // the regular weight.
        cell(text, size >= 14 ? 10.0 : 7.0, font(size, bold && (m_helvetica || m_has_bold), false));
    }
    // The footer is italic only in Helvetica.
    void footer(const QString &text) { cell(text, 6.0, font(9, false, m_helvetica)); }
    void gap(double mm) { m_y += mm; }

private:
    static constexpr double PAGE_W = 210, PAGE_H = 297, MARGIN = 10, BREAK_ABOVE_BOTTOM = 20, CELL_PAD = 1;

    QFont font(int size, bool bold, bool italic) const {
        QFont f(m_helvetica ? QStringLiteral("Helvetica") : m_family);
        f.setPointSize(size);
        f.setWeight(bold ? QFont::Bold : QFont::Normal);
        f.setItalic(italic);
        return f;
    }

    void cell(const QString &text, double height, const QFont &f) {
        // A line that would end below 277 mm (297 − 20) starts a new page; at 272 mm a 7 mm line
        // would end at 279, so it moves to the top margin.
        if (m_y + height > PAGE_H - BREAK_ABOVE_BOTTOM) {
            if (!m_writer.newPage()) throw std::runtime_error("Could not start a new page.");
            m_y = MARGIN;
        }
        m_painter.setFont(f);
        // The box runs from 11 mm across 188 mm (210 − 20 − 2), converted to device pixels.
        const QRectF box(px(MARGIN + CELL_PAD), px(m_y), px(PAGE_W - 2 * MARGIN - 2 * CELL_PAD), px(height));
        // TextDontClip lets an overlong line run past the box instead of being cut.
        m_painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
        m_y += height;
    }
    double px(double mm) const { return mm * m_px_per_mm; }

    QPdfWriter &m_writer;
    QPainter &m_painter;
    double m_px_per_mm;
    QString m_family;
    bool m_has_bold = false;
    bool m_helvetica = false;
    double m_y = MARGIN;
};

QString ks(double v) { return QString::fromStdString(format_amount(v)) + " Ks"; }

void category_lines(ReportPage &page, const NamedAmounts &sums, double total, const char *none) {
    if (sums.empty()) {
        page.line(none);
        return;
    }
    for (const auto &[name, sum] : sums) {
        // The percent is of the section total, rounded to a whole number: 25 of 80 shows 31%; a
        // zero total shows 0%.
        const long long percent = total != 0 ? std::llround(std::nearbyint(sum / total * 100.0)) : 0;
        page.line(QStringLiteral("- %1: %2 (%3%)").arg(QString::fromStdString(name), ks(sum)).arg(percent));
    }
}

}  // namespace

void write_pdf_report(const QString &path, const PdfReportFigures &figures, const PdfReportText &text,
                      const PdfFontFiles &fonts) {
    QPdfWriter writer(path);
    // ReportPage takes its millimetre scale from this resolution.
    writer.setResolution(300);
    // Zero page margins put painter coordinates at the paper edge; ReportPage applies its own 10
    // mm margin.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("Korvi Wallet - Monthly Report"));
    writer.setCreator(QStringLiteral("Korvi Wallet ") + text.build_label);
    QPainter painter;
    // begin fails when the file cannot be opened for writing.
    if (!painter.begin(&writer)) throw std::runtime_error("Could not write " + path.toStdString());
    ReportPage page(writer, painter, fonts);

    page.line("Korvi Wallet - Monthly Report", 18, true);
    page.line("Period: " + text.period_label, 12);
    page.line("Generated: " + text.generated, 12);
    page.gap(3);
    page.line("Summary", 13, true);
    page.line("Income this period: " + ks(figures.income));
    page.line("Expense this period: " + ks(figures.expense));
    // Net covers only the period, while the current balance below covers every row.
    page.line("Net this period: " + ks(figures.income - figures.expense));
    page.line("Current balance: " + ks(figures.balance));
    page.gap(2);
    page.line("Wallet balances", 13, true);
    for (const auto &[wallet, balance] : figures.wallet_balances)
        page.line(QStringLiteral("- %1: %2").arg(QString::fromStdString(wallet), ks(balance)));
    page.gap(2);
    page.line("Expense by category", 13, true);
    category_lines(page, figures.expense_by_category, figures.expense, "No expense data this period.");
    page.gap(2);
    page.line("Income by category", 13, true);
    category_lines(page, figures.income_by_category, figures.income, "No income data this period.");
    page.gap(6);
    page.footer("Korvi Wallet " + text.build_label + " - Power by Tarnel");

    // Ending the painter finishes the document; a missing or empty file afterwards is also treated
    // as a failure.
    if (!painter.end()) throw std::runtime_error("Could not finish " + path.toStdString());
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        throw std::runtime_error("Could not write " + path.toStdString());
}

}  // namespace korvi
