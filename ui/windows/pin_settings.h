#pragma once
// The PIN settings window: set, change or remove the PIN (from the next start).

#include <QDialog>

class QLineEdit;

namespace korvi {

class WindowContext;

class PinSettingsWindow : public QDialog {
public:
    PinSettingsWindow(const WindowContext &ctx, QWidget *parent);

    void save_pin();
    void remove_pin();

private:
    const WindowContext &m_ctx;
    QLineEdit *m_entry = nullptr;
};

}  // namespace korvi
