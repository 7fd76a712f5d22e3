#pragma once
// The common look of bar and line charts.

class QChart;

namespace korvi {

// CARD_BG figure and plot, CARD_BORDER axis lines and horizontal grid only,
// TEXT_MUTED tick labels of size 9, y labels as whole numbers with commas.
void style_chart_axes(QChart *chart);

}  // namespace korvi
