/*
 * Builds the top of the main column as a vertical stack: the promotional banner at index 0 and the
 * title row after it, with insert_below_banner slotting extra widgets between them. Both the
 * banner and the title row use FlowLayout, so they wrap onto more lines on a narrow window instead
 * of overflowing. The cloud area is handed to the task runner as the busy caption's host, and
 * refresh_cloud_auth_header rebuilds its controls from the stored session on every call. The
 * settings menu is built anew on each open, reads the settings at that moment, and defers each
 * entry's signal to the event loop.
 */
#include "ui/main/header.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include "app/constants.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/task_runner.h"
#include "app/theme.h"
#include "app/window_context.h"
#include "cloud/heartbeat.h"
#include "cloud/session.h"
#include "store/settings.h"
#include "ui/main/flow_layout.h"
#include "ui/main/form_helpers.h"
#include "ui/main/website.h"

namespace korvi {

namespace {

// Fixed in the build, the same in either interface language.
const char *const BANNER_TEXT = "📣  Korvi Wallet ကို မိတ်ဆွေများထံ မျှဝေပေးပါ — ဗားရှင်းအသစ်များကို ဝက်ဘ်ဆိုက်တွင် ရယူပါ";

QString version_badge_text() { return QStringLiteral("v%1 \u00b7 %2").arg(APP_VERSION, APP_CODENAME); }

}  // namespace

// The order matters: build_title_row creates m_cloud_area, so it must run before the runner is
// handed that pointer, which would otherwise still be null; the refresh then fills the cloud row
// and the account button's caption.
Header::Header(const WindowContext &ctx, QWidget *parent) : QWidget(parent) {
    setObjectName("header");
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(build_ads_banner());
    l->addWidget(build_title_row());
    ctx.runner().set_busy_label_host(m_cloud_area);
    refresh_cloud_auth_header();
}

QWidget *Header::build_ads_banner() {
    // The outer widget gives the banner frame the same 24px side margins as the rows below it.
    auto *outer = new QWidget(this);
    auto *ol = new QHBoxLayout(outer);
    ol->setContentsMargins(24, 4, 24, 4);
    auto *banner = new QFrame(outer);
    banner->setObjectName("ads_banner");
    ol->addWidget(banner);
    // The text and the link share a centred line while they fit.
    auto *l = new ui::FlowLayout(banner);
    l->setContentsMargins(12, 4, 12, 4);
    l->set_centred(true);
    l->set_vertical_alignment(Qt::AlignVCenter);
    // One label per word: a line then breaks only between words, never inside
    // a Myanmar syllable as the toolkit's own wrapping may.
    const QFont font = ui_font(11);
    // The horizontal gap is one space of the banner font, so the separate word labels read as a
    // normally spaced sentence; wrapped lines sit 2px apart.
    l->set_spacing(QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')), 2);
    // SkipEmptyParts means a run of spaces yields no empty label between words.
    for (const QString &word : QString::fromUtf8(BANNER_TEXT).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        auto *text = new QLabel(word, banner);
        text->setObjectName("ads_text");
        text->setFont(font);
        l->addWidget(text);
    }
    // Added last, the link follows the final word and moves to a new line only when it no longer
    // fits after it.
    auto *link = website_link_button(banner, 11, 100, 22);
    link->setObjectName("ads_link_btn");
    l->addWidget(link);
    return outer;
}

QWidget *Header::build_title_row() {
    auto *frame = new QWidget(this);
    frame->setObjectName("header_frame");
    // The title on the left, the buttons at the right edge; on a narrow
    // window the buttons move below the title.
    auto *row = new ui::FlowLayout(frame, 8, 8);
    row->setContentsMargins(24, 14, 24, 10);
    row->set_vertical_alignment(Qt::AlignVCenter);

    auto *left_block = new QWidget(frame);
    // The expanding policy makes FlowLayout give the title block whatever its line leaves over,
    // which pushes the button block to the right edge; when the two do not fit side by side, the
    // buttons take the next line.
    left_block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *left = new QVBoxLayout(left_block);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    auto *line1 = new QHBoxLayout;
    line1->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("💰 Korvi Wallet"), left_block);
    title->setObjectName("header_title");
    title->setFont(ui_font(24, true));
    set_tone(title, "gold_dark");
    line1->addWidget(title);
    m_version_badge = make_badge_pill(left_block, version_badge_text(), theme().GOLD, 11, 110);
    m_version_badge->setObjectName("version_badge");
    line1->addWidget(m_version_badge, 0, Qt::AlignVCenter);
    // The stretch keeps the title and badge at the left when the block is widened.
    line1->addStretch(1);
    left->addLayout(line1);
    auto *sub = new QLabel(korvi::tr("subtitle"), left_block);
    sub->setObjectName("header_subtitle");
    sub->setFont(ui_font(12));
    // Wrapping lets the subtitle take more lines rather than force the block wider.
    sub->setWordWrap(true);
    set_tone(sub, "muted");
    left->addWidget(sub);
    row->addWidget(left_block);

    auto *buttons = new QWidget(frame);
    buttons->setObjectName("header_buttons");
    // The buttons have a flow of their own, so when even their block is too narrow they wrap among
    // themselves.
    auto *bl = new ui::FlowLayout(buttons, 8, 6);
    bl->set_vertical_alignment(Qt::AlignVCenter);
    // The cloud area comes first among the buttons; its row starts empty and is filled by
    // refresh_cloud_auth_header.
    m_cloud_area = new QWidget(buttons);
    m_cloud_area->setObjectName("cloud_auth_frame");
    auto *cl = new QHBoxLayout(m_cloud_area);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(6);
    bl->addWidget(m_cloud_area);

    m_account_btn = new QPushButton(buttons);
    m_account_btn->setObjectName("header_sign_in_btn");
    m_account_btn->setFont(ui_font(12, true));
    m_account_btn->setMinimumSize(170, 34);
    connect(m_account_btn, &QPushButton::clicked, this, guarded([this] { Q_EMIT account_requested(); }));
    bl->addWidget(m_account_btn);

    m_settings_btn = new QPushButton(korvi::tr("settings"), buttons);
    m_settings_btn->setObjectName("settings_btn");
    m_settings_btn->setFont(ui_font(12, true));
    m_settings_btn->setMinimumSize(110, 34);
    connect(m_settings_btn, &QPushButton::clicked, this, guarded([this] { open_settings_menu(); }));
    bl->addWidget(m_settings_btn);
    row->addWidget(buttons);
    return frame;
}

// Re-applies the badge's text and pill style with the current theme's gold, for use after a theme
// change.
void Header::refresh_branding() {
    run_guarded([this] {
        m_version_badge->setText(version_badge_text());
        style_badge_pill(m_version_badge, theme().GOLD, 11, 110);
    });
}

// The cast relies on the constructor's QVBoxLayout; index 1 is just after the banner and before
// the title row.
void Header::insert_below_banner(QWidget *w) {
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, w);
}

void Header::refresh_cloud_auth_header() {
    if (!m_cloud_area) return;
    // Everything in the row goes but the runner's busy caption, which moves
    // to the end of the new row. Later deletion: a button of the row may be
    // the one whose click got here.
    QWidget *busy = nullptr;
    // Only direct children are collected, since a child's own children are deleted along with it;
    // each is taken out of the layout first, and hidden so it disappears at once while deletion
    // waits for the event loop.
    for (QWidget *child : m_cloud_area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        m_cloud_area->layout()->removeWidget(child);
        if (child->objectName() == QLatin1String("cloud_busy_label")) {
            busy = child;
            continue;
        }
        child->hide();
        child->deleteLater();
    }
    // Back at the end of the row once it is filled (also when signed out).
    const auto keep_busy_last = qScopeGuard([this, busy] {
        if (busy) m_cloud_area->layout()->addWidget(busy);
    });
    const auto session = load_cloud_session();
    // The account button reads as account with a session and as sign-in without one.
    m_account_btn->setText(korvi::tr(session ? "act_account" : "act_sign_in"));
    refresh_branding();
    if (!session) return;
    const ThemeColors &c = theme();
    // Synced needs both cloud mode and a non-empty token; a session without them gets the
    // not-synced badge and the sync action instead of refresh.
    const bool synced = session->cloud_mode && !session->token.empty();
    auto *row = m_cloud_area->layout();
    auto *status = new QLabel(korvi::tr(synced ? "badge_synced" : "badge_not_synced"), m_cloud_area);
    status->setObjectName("cloud_status_label");
    status->setFont(ui_font(11, true));
    set_tone(status, synced ? "green" : "gold_dark");
    row->addWidget(status);
    auto *email = new QLabel(QString::fromStdString(session->email), m_cloud_area);
    email->setObjectName("cloud_email_label");
    email->setFont(ui_font(10));
    set_tone(email, "muted");
    row->addWidget(email);
    auto *action = new QPushButton(m_cloud_area);
    // Synced shows an outlined green refresh button; otherwise a solid filled sync button with
    // white text.
    if (synced) {
        action->setText(korvi::tr("btn_refresh_cloud"));
        action->setObjectName("refresh_cloud_btn");
        ui::paint_button(action, QStringLiteral("transparent"), c.HOVER_SOFT, c.GREEN, c.GREEN, 8, 11);
        action->setMinimumSize(140, 28);
        connect(action, &QPushButton::clicked, this, guarded([this] { Q_EMIT refresh_from_cloud_requested(); }));
    } else {
        action->setText(korvi::tr("act_sync_to_cloud"));
        action->setObjectName("header_sync_btn");
        ui::paint_button(action, QStringLiteral("#b45309"), QStringLiteral("#92400e"), QStringLiteral("#ffffff"),
                         QString(), 8, 11);
        action->setMinimumSize(110, 28);
        connect(action, &QPushButton::clicked, this, guarded([this] { Q_EMIT sync_requested(); }));
    }
    action->setFixedHeight(28);
    action->setCursor(Qt::PointingHandCursor);
    row->addWidget(action);
    auto *sign_out = new QPushButton(korvi::tr("btn_sign_out"), m_cloud_area);
    sign_out->setObjectName("header_sign_out_btn");
    ui::paint_button(sign_out, QStringLiteral("transparent"), c.HOVER_SOFT, c.TEXT_MUTED, c.TEXT_MUTED, 8, 11);
    sign_out->setMinimumSize(80, 28);
    sign_out->setFixedHeight(28);
    sign_out->setCursor(Qt::PointingHandCursor);
    connect(sign_out, &QPushButton::clicked, this, guarded([this] { Q_EMIT sign_out_requested(); }));
    row->addWidget(sign_out);
}

QMenu *Header::open_settings_menu() {
    auto *menu = new QMenu(this);
    menu->setObjectName("settings_menu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(ui_font(10));
    // A missing setting falls back to the default `d`, so each switch reads as off, English and
    // ping-on until something is stored.
    auto val = [](const char *k, const char *d) { return QString::fromStdString(get_setting(k, d).value_or(d)); };
    bool dark = val("dark_mode", "0") == "1";
    bool compact = val("compact_mode", "0") == "1";
    bool myanmar = val("app_lang", "en") == "my";
    // A null `request` adds the entry with no signal attached; the checkable usage ping entry uses
    // that and connects its own handler.
    auto add = [&](const QString &label, const char *name, void (Header::*request)()) {
        QAction *a = menu->addAction(label);
        a->setObjectName(name);
        if (request)
            connect(a, &QAction::triggered, this, [this, request] {
                // The zero-delay timer emits only after the triggered handling has returned and
                // the menu has closed, so a theme or language rebuild does not run beneath it.
                QTimer::singleShot(0, this, guarded([this, request] { Q_EMIT(this->*request)(); }));
            });
        return a;
    };
    add(korvi::tr(dark ? "menu_light" : "menu_dark"), "menu_theme", &Header::theme_toggle_requested);
    add(compact ? QStringLiteral("⤡  ") + korvi::tr("comfort") : QStringLiteral("⤢  ") + korvi::tr("compact"),
        "menu_density", &Header::density_toggle_requested);
    // The label names the other language in that language, as fixed text outside the translation
    // table.
    add(QStringLiteral("🌐  ") + (myanmar ? QStringLiteral("Switch to English") : QStringLiteral("မြန်မာဘာသာသို့ပြောင်း")),
        "menu_language", &Header::language_toggle_requested);
    menu->addSeparator();
    add(korvi::tr("menu_exchange"), "menu_exchange", &Header::exchange_rates_requested);
    add(korvi::tr("menu_security"), "menu_security", &Header::pin_settings_requested);
    menu->addSeparator();
    // On unless switched off; the ping reads the setting at every start.
    QAction *ping = add(korvi::tr("menu_usage_ping"), "menu_usage_ping", nullptr);
    ping->setCheckable(true);
    // Any stored value other than "0" counts as on; toggling writes the setting at once and emits
    // nothing.
    ping->setChecked(val(USAGE_PING_SETTING, "1") != "0");
    connect(ping, &QAction::toggled, this,
            [](bool on) { run_guarded([on] { set_setting(USAGE_PING_SETTING, on ? "1" : "0"); }); });
    add(korvi::tr("menu_about"), "menu_about", &Header::about_requested);
    // Pops up 4px below the button's bottom-left corner; popup does not block, so the open menu is
    // returned.
    menu->popup(m_settings_btn->mapToGlobal(QPoint(0, m_settings_btn->height() + 4)));
    return menu;
}

}  // namespace korvi
