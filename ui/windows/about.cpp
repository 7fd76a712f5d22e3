#include "ui/windows/about.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/constants.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/window_context.h"
#include "cloud/service_urls.h"
#include "ui/main/website.h"

namespace korvi {

namespace {

const char *const DEVELOPER_CREDIT = "Developed by Tarnel Store for users in Myanmar";
const char *const ABOUT_INTRO =
    "Daily income and expense tracker for individuals.\n"
    "Track cash flow across multiple wallets, view spending\n"
    "by category, and export your data to Excel anytime.";
const char *const ABOUT_CLOUD =
    "Local use is complete on this computer, no account needed.\n"
    "After signing in, \"Sync to Cloud\" uploads your local data once;\n"
    "from then on the app shows the cloud copy, which you can\n"
    "refresh at any time. Signing out returns to local mode,\n"
    "and tracker.db is not erased.";

QLabel *add_label(QVBoxLayout *l, QWidget *parent, const QString &text, const char *name, int size, bool bold,
                  const char *tone) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(ui_font(size, bold));
    set_tone(label, tone);
    l->addWidget(label);
    return label;
}

}  // namespace

AboutWindow::AboutWindow(const WindowContext &, QWidget *parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("about_window");
    setWindowTitle("About");
    setFixedSize(460, 780);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(24, 24, 24, 24);
    l->setSpacing(4);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    add_label(l, this, "Korvi Wallet", "about_name", 20, true, "gold_dark");
    add_label(l, this, QStringLiteral("Version %1").arg(APP_BUILD_LABEL), "about_version", 13, true, "gold");
    add_label(l, this, DEVELOPER_CREDIT, "about_credit", 12, false, "muted");
    add_label(l, this, "First Release: 2026  \u00b7  Codename series: Planets", "about_release", 12, false, "muted");
    l->addSpacing(12);
    add_label(l, this, QStringLiteral("%1\n\n%2").arg(ABOUT_INTRO, ABOUT_CLOUD), "about_description", 12, false,
              "dark");
    l->addSpacing(10);

    auto *card = new QFrame(this);
    card->setObjectName("about_notes_card");
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(14, 14, 14, 14);
    cl->setSpacing(6);
    add_label(cl, card, QStringLiteral("What's new in %1").arg(APP_BUILD_LABEL), "about_notes_title", 13, true, "dark");
    add_label(cl, card, QString::fromUtf8(APP_CHANGELOG), "about_notes", 11, false, "dark");
    l->addWidget(card);
    l->addSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_check_btn = new QPushButton("Check for updates", this);
    m_check_btn->setObjectName("about_check_btn");
    m_check_btn->setFont(ui_font(11, true));
    m_check_btn->setFixedSize(150, 32);
    connect(m_check_btn, &QPushButton::clicked, this, guarded([this] { Q_EMIT update_check_requested(); }));
    row->addWidget(m_check_btn);
    auto *page = new QPushButton("Download page", this);
    page->setObjectName("about_download_btn");
    page->setFont(ui_font(11));
    page->setFixedSize(130, 32);
    connect(page, &QPushButton::clicked, this, guarded([] { QDesktopServices::openUrl(QUrl(download_page_url())); }));
    row->addWidget(page);
    row->addStretch(1);
    l->addLayout(row);
    l->addSpacing(14);

    add_label(l, this, QStringLiteral("🔒 Official Download"), "about_official", 13, true, "dark");
    add_label(l, this, "This tool is provided by Tarnel Store", "about_provider", 11, false, "muted");
    l->addSpacing(8);
    add_label(l, this, "Website:", "about_website_label", 12, false, "dark");
    auto *site = website_link_button(this, 12, 0, 26);
    site->setObjectName("about_website_btn");
    l->addWidget(site);
    l->addSpacing(8);
    QLabel *ping = add_label(l, this, korvi::tr("about_ping_note"), "about_ping_note", 10, false, "muted");
    ping->setWordWrap(true);
    l->addStretch(1);

    auto *close_btn = new QPushButton("Close", this);
    close_btn->setObjectName("about_close_btn");
    close_btn->setProperty("korviRole", "primary");
    close_btn->setFont(ui_font(11, true));
    close_btn->setFixedSize(100, 32);
    connect(close_btn, &QPushButton::clicked, this, guarded([this] { close(); }));
    l->addWidget(close_btn);
    WindowContext::apply_button_cursors(this);
}

}  // namespace korvi
