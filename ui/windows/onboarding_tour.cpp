/*
 * Shows a three-page first-run tour in a fixed-size dialog. The constructor builds the title,
 * body, progress line and two buttons, then show_page(0) fills them from the PAGES table. forward
 * steps m_page until the last page; there it and skip both write onboarding_done as "1" and close,
 * but only forward then emits get_started. Both button handlers are wrapped in guarded, and the
 * dialog deletes itself once closed.
 */
#include "ui/windows/onboarding_tour.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

#include "app/error_guard.h"
#include "app/look.h"
#include "app/theme.h"
#include "app/window_context.h"
#include "store/settings.h"
#include "ui/main/form_helpers.h"
#include "ui/windows/plain_buttons.h"

namespace korvi {

namespace {

// One tour page as UTF-8 literals; PAGES is indexed by page number, so its size must stay
// PAGE_COUNT.
struct Page {
    const char *title;
    const char *body;
};

// English in both interface languages.
constexpr std::array<Page, OnboardingTour::PAGE_COUNT> PAGES{{
    {"Welcome to Korvi Wallet",
     "Track income, expense and transfers across Cash, KPay, AYAPay, CBPay, WavePay and Banking."},
    {"Secure your app (optional)", "Open Security in the header anytime to set a 4-digit PIN lock."},
    {"Add your first transaction",
     "Use the form below, or press Ctrl+N for quick add. Double-click a row to edit later."},
}};

}  // namespace

OnboardingTour::OnboardingTour(const WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    const ThemeColors &c = theme();
    // Closing, from forward, skip or the title bar, frees the dialog, so callers should not keep a
    // plain pointer to it past close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("onboarding_tour");
    setWindowTitle("Welcome");
    setFixedSize(460, 360);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName("tour_title");
    m_title->setFont(ui_font(20, true));
    m_title->setWordWrap(true);
    set_tone(m_title, "dark");
    v->addWidget(m_title);
    v->addSpacing(8);
    m_body = new QLabel(this);
    m_body->setObjectName("tour_body");
    m_body->setFont(ui_font(13));
    m_body->setWordWrap(true);
    m_body->setMaximumWidth(400);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    set_tone(m_body, "muted");
    v->addWidget(m_body);
    v->addSpacing(16);
    m_progress = new QLabel(this);
    m_progress->setObjectName("tour_progress");
    m_progress->setFont(ui_font(11));
    set_tone(m_progress, "muted");
    v->addWidget(m_progress);
    v->addStretch(1);
    auto *buttons = new QHBoxLayout;
    auto *skip_btn = new QPushButton("Skip", this);
    skip_btn->setObjectName("tour_skip_btn");
    skip_btn->setFixedWidth(90);
    ui::paint_button(skip_btn, QStringLiteral("transparent"), c.HOVER_SOFT, c.TEXT_MUTED, c.TEXT_MUTED);
    m_forward = new QPushButton(this);
    m_forward->setObjectName("tour_forward_btn");
    m_forward->setFixedWidth(120);
    ui::paint_button(m_forward, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), QStringLiteral("#ffffff"));
    buttons->addWidget(skip_btn);
    buttons->addStretch(1);
    buttons->addWidget(m_forward);
    v->addLayout(buttons);
    connect(skip_btn, &QPushButton::clicked, this, guarded([this] { skip(); }));
    connect(m_forward, &QPushButton::clicked, this, guarded([this] { forward(); }));
    no_auto_default(this);
    // Must come after all four widgets exist, since show_page writes to each of them.
    show_page(0);
}

// There is no bounds check, so page must be 0 to PAGE_COUNT-1. Example: page 1 shows "Step 2 of 3"
// with "Next"; page 2 shows "Step 3 of 3" with "Get started".
void OnboardingTour::show_page(int page) {
    m_page = page;
    m_title->setText(QString::fromUtf8(PAGES[std::size_t(page)].title));
    m_body->setText(QString::fromUtf8(PAGES[std::size_t(page)].body));
    m_progress->setText(QStringLiteral("Step %1 of %2").arg(page + 1).arg(PAGE_COUNT));
    m_forward->setText(page + 1 < PAGE_COUNT ? "Next" : "Get started");
}

void OnboardingTour::forward() {
    if (m_page + 1 < PAGE_COUNT) {
        show_page(m_page + 1);
        return;
    }
    // The flag is written before closing; WA_DeleteOnClose defers deletion to the event loop, so
    // emitting after close still runs on a live object.
    set_setting("onboarding_done", "1");
    close();
    Q_EMIT get_started();
}

// Marks the tour done like forward, but emits nothing, so the form is not asked for a fresh entry.
void OnboardingTour::skip() {
    set_setting("onboarding_done", "1");
    close();
}

}  // namespace korvi
