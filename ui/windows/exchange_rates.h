#pragma once
// The exchange-rate window: the three foreign rates, saved all or nothing.

#include <QDialog>

#include <vector>

class QLineEdit;

namespace korvi {

class WindowContext;

class ExchangeRatesWindow : public QDialog {
    Q_OBJECT
public:
    ExchangeRatesWindow(const WindowContext &ctx, QWidget *parent);

    // Checks all three rates, then stores each as typed, closes and reports.
    void save_rates();

Q_SIGNALS:
    // The rates changed: every kyat figure must be computed again.
    void rates_changed();

private:
    const WindowContext &m_ctx;
    std::vector<QLineEdit *> m_fields;  // in CURRENCY_RATES order
};

}  // namespace korvi
