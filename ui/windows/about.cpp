#include "ui/windows/about.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "app/constants.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/window_context.h"
#include "cloud/service_urls.h"
#include "ui/main/flow_layout.h"
#include "ui/main/website.h"

namespace korvi {

namespace {

const char *const DEVELOPER_CREDIT = "Developed by Tarnel Store for users in Myanmar";
const char *const ABOUT_INTRO =
    "Daily income and expense tracker for individuals.\n"
    "Track cash flow across multiple wallets, view spending\n"
    "by category, and export your data to Excel anytime.";
const char *const ABOUT_CLOUD =
    "No account needed: everything works on this computer. After signing in, \"Sync to Cloud\" uploads the "
    "local data once; then the app shows the cloud copy (refresh it any time). Signing out returns to local "
    "mode; tracker.db is not erased.";

// The release notes as bullets with a hanging indent: a line that starts
// with "• " opens a bullet, any other line continues the one before.
QString changelog_html(const QString &notes) {
    QStringList bullets;
    for (const QString &line : notes.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("• ")) || bullets.isEmpty()) bullets << line.trimmed();
        else bullets.back() += QLatin1Char(' ') + line.trimmed();
    }
    QString html;
    for (const QString &b : bullets)
        html += QStringLiteral("<p style=\"margin: 0 0 2px 12px; text-indent: -12px;\">%1</p>").arg(b.toHtmlEscaped());
    return html;
}

QLabel *add_label(QVBoxLayout *l, QWidget *parent, const QString &text, const char *name, int size, bool bold,
                  const char *tone) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(ui_font(size, bold));
    set_tone(label, tone);
    l->addWidget(label);
    return label;
}

// `text` as one muted label per word, so that a line breaks only between
// words, never inside a Myanmar syllable as the toolkit's own wrapping may.
QWidget *word_flow(QWidget *parent, const QString &text, const char *name, int size) {
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *flow = new ui::FlowLayout(box);
    const QFont font = ui_font(size);
    flow->set_spacing(QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')), 0);
    flow->set_vertical_alignment(Qt::AlignVCenter);
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        auto *label = new QLabel(word, box);
        label->setFont(font);
        set_tone(label, "muted");
        flow->addWidget(label);
    }
    return box;
}

}  // namespace

AboutWindow::AboutWindow(const WindowContext &, QWidget *parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("about_window");
    setWindowTitle("About");
    setFixedSize(460, 780);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 16);
    outer->setSpacing(6);
    // The column scrolls only when a wider system font would otherwise cut it.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName("about_scroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *c = new QWidget(scroll);
    c->setObjectName("about_content");
    scroll->setWidget(c);
    outer->addWidget(scroll, 1);
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(24, 24, 24, 0);
    l->setSpacing(2);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    add_label(l, c, "Korvi Wallet", "about_name", 20, true, "gold_dark");
    add_label(l, c, QStringLiteral("Version %1").arg(APP_BUILD_LABEL), "about_version", 13, true, "gold");
    add_label(l, c, DEVELOPER_CREDIT, "about_credit", 12, false, "muted");
    add_label(l, c, "First Release: 2026  \u00b7  Codename series: Planets", "about_release", 12, false, "muted");
    l->addSpacing(12);
    // Wrapped at the window's width rather than at fixed breaks, so a wider
    // system font never leaves a lone word on a line.
    const QString intro = QString::fromUtf8(ABOUT_INTRO).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QLabel *description = add_label(l, c, intro, "about_description", 12, false, "dark");
    l->addSpacing(8);
    QLabel *cloud = add_label(l, c, ABOUT_CLOUD, "about_cloud", 12, false, "dark");
    l->addSpacing(8);

    auto *card = new QFrame(c);
    card->setObjectName("about_notes_card");
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(14, 14, 14, 14);
    cl->setSpacing(6);
    add_label(cl, card, QStringLiteral("What's new in %1").arg(APP_BUILD_LABEL), "about_notes_title", 13, true, "dark");
    QLabel *notes = add_label(cl, card, changelog_html(QString::fromUtf8(APP_CHANGELOG)), "about_notes", 11, false, "dark");
    notes->setTextFormat(Qt::RichText);
    l->addWidget(card);
    l->addSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_check_btn = new QPushButton("Check for updates", c);
    m_check_btn->setObjectName("about_check_btn");
    m_check_btn->setFont(ui_font(10, true));
    m_check_btn->setFixedSize(150, 32);
    connect(m_check_btn, &QPushButton::clicked, this, guarded([this] { Q_EMIT update_check_requested(); }));
    row->addWidget(m_check_btn);
    auto *page = new QPushButton("Download page", c);
    page->setObjectName("about_download_btn");
    page->setFont(ui_font(10));
    page->setFixedSize(130, 32);
    connect(page, &QPushButton::clicked, this, guarded([] { QDesktopServices::openUrl(QUrl(download_page_url())); }));
    row->addWidget(page);
    row->addStretch(1);
    l->addLayout(row);
    l->addSpacing(8);

    add_label(l, c, QStringLiteral("🔒 Official Download"), "about_official", 13, true, "dark");
    add_label(l, c, "This tool is provided by Tarnel Store", "about_provider", 11, false, "muted");
    // "Website:" and the link share a line, so the column fits the window.
    auto *site_line = new QHBoxLayout;
    site_line->setSpacing(4);
    auto *site_label = new QLabel("Website:", c);
    site_label->setObjectName("about_website_label");
    site_label->setFont(ui_font(12));
    set_tone(site_label, "dark");
    site_line->addWidget(site_label);
    auto *site = website_link_button(c, 12, 0, 24);
    site->setObjectName("about_website_btn");
    site_line->addWidget(site);
    site_line->addStretch(1);
    l->addLayout(site_line);

    auto *close_btn = new QPushButton("Close", this);
    close_btn->setObjectName("about_close_btn");
    close_btn->setProperty("korviRole", "primary");
    close_btn->setFont(ui_font(11, true));
    close_btn->setFixedSize(100, 32);
    connect(close_btn, &QPushButton::clicked, this, guarded([this] { close(); }));
    // The usage ping and the Close button stay in sight below the column.
    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(24, 0, 24, 0);
    bottom->setSpacing(6);
    bottom->addWidget(word_flow(this, korvi::tr("about_ping_note"), "about_ping_note", 10));
    bottom->addWidget(close_btn, 0, Qt::AlignLeft);
    outer->addLayout(bottom);
    // A box layout may squeeze a wrapped label below the height its text
    // needs at the column's width; the column's width is fixed, so is that.
    const int column = width() - 2 * 24 - 12;  // margins, room for a scroll bar
    for (QLabel *w : {description, cloud, notes}) {
        w->setWordWrap(true);
        w->setMinimumHeight(w->heightForWidth(w == notes ? column - 2 * 14 : column));
    }
    WindowContext::apply_button_cursors(this);
}

}  // namespace korvi
