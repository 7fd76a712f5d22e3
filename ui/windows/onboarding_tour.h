#pragma once
// The first-run tour: three short pages, then the cursor in the form. Done
// once finished or skipped; closed by the title bar it comes back next start.

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvi {

class WindowContext;

class OnboardingTour : public QDialog {
    Q_OBJECT
public:
    static constexpr int PAGE_COUNT = 3;

    OnboardingTour(const WindowContext &ctx, QWidget *parent);

    int page() const { return m_page; }  // from 0
    // Next page; on the last, marks the tour done, closes and asks for the form.
    void forward();
    // Marks the tour done and closes.
    void skip();

Q_SIGNALS:
    // "Get started": the form should take a fresh entry with the focus in the amount.
    void get_started();

private:
    void show_page(int page);

    const WindowContext &m_ctx;
    int m_page = 0;
    QLabel *m_title = nullptr, *m_body = nullptr, *m_progress = nullptr;
    QPushButton *m_forward = nullptr;
};

}  // namespace korvi
