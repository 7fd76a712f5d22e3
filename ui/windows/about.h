#pragma once
// The About window: name, version, description, the release notes, the update
// check and download page buttons, the official source and the website. A new
// one opens each time; its texts are English in both interface languages,
// except the line on the usage ping, which names the settings entry.

#include <QDialog>

class QPushButton;

namespace korvi {

class WindowContext;

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(const WindowContext &ctx, QWidget *parent);

    // "Check for updates": the owner's update check keeps its caption.
    QPushButton *check_button() const { return m_check_btn; }

Q_SIGNALS:
    void update_check_requested();

private:
    QPushButton *m_check_btn = nullptr;
};

}  // namespace korvi
