/*
 * Applies the theme's colours and the interface font to a chart and to each axis it already holds.
 * Axes added afterwards stay unstyled, so it must run after the axes are attached.
 */
#include "app/chart_style.h"

#include <QChart>
#include <QLocale>
#include <QPen>
#include <QValueAxis>

#include "app/look.h"
#include "app/theme.h"

namespace korvi {

void style_chart_axes(QChart *chart) {
    if (!chart) return;
    const auto &c = theme();
    chart->setBackgroundBrush(QColor(c.CARD_BG));
    chart->setPlotAreaBackgroundBrush(QColor(c.CARD_BG));
    chart->setPlotAreaBackgroundVisible(true);
    // Thousands separators come from the locale, not the printf format.
    chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    chart->setLocalizeNumbers(true);
    QPen line(QColor(c.CARD_BORDER));
    QPen grid(QColor(c.CARD_BORDER));
    grid.setWidthF(0.7);
    for (QAbstractAxis *axis : chart->axes()) {
        axis->setLinePen(line);
        axis->setLabelsColor(QColor(c.TEXT_MUTED));
        axis->setLabelsFont(ui_font(9));
        // Only vertical axes draw grid lines, which gives horizontal bands; horizontal axes keep
        // their grid hidden.
        bool vertical = axis->orientation() == Qt::Vertical;
        axis->setGridLineVisible(vertical);
        axis->setMinorGridLineVisible(false);
        if (vertical) axis->setGridLinePen(grid);
        // Only value axes accept a printf label format. %.0f drops decimals, so 1234.6 shows as
        // 1,235.
        if (auto *v = qobject_cast<QValueAxis *>(axis); v && vertical) v->setLabelFormat("%.0f");
    }
}

}  // namespace korvi
