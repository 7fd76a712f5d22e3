// Promotional banner, header, settings menu and footer of the main column.
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <QUrl>
#include <QVBoxLayout>

#include "app/constants.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/main_window.h"
#include "app/strings.h"
#include "app/theme.h"
#include "cloud/session.h"
#include "store/settings.h"
#include "ui/main/flow_layout.h"
#include "ui/main/form_helpers.h"

namespace korvi {

namespace {

// Fixed texts of the build, the same in either interface language.
const char *const WEBSITE_URL = "korviwallet.app";
const char *const BANNER_TEXT = "📣  Korvi Wallet ကို မိတ်ဆွေများထံ မျှဝေပေးပါ — ဗားရှင်းအသစ်များကို ဝက်ဘ်ဆိုက်တွင် ရယူပါ";
const char *const FOOTER_PROMO = "Get the latest version and tips at";

QPushButton *link_button(QWidget *parent, int size, int w, int h) {
    auto *b = new QPushButton(QString::fromUtf8(WEBSITE_URL), parent);
    b->setProperty("korviRole", "link");
    QFont f = ui_font(size);
    f.setUnderline(true);
    b->setFont(f);
    b->setFixedSize(std::max(w, QFontMetrics(f).horizontalAdvance(b->text()) + 12), h);
    return b;
}

QString version_badge_text() { return QStringLiteral("v%1 \u00b7 %2").arg(APP_VERSION, APP_CODENAME); }

}  // namespace

void KorviWallet::open_website() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + WEBSITE_URL));
}

void KorviWallet::build_ads_banner() {
    auto *outer = new QWidget;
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
    l->set_spacing(QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')), 2);
    for (const QString &word : QString::fromUtf8(BANNER_TEXT).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        auto *text = new QLabel(word, banner);
        text->setObjectName("ads_text");
        text->setFont(font);
        l->addWidget(text);
    }
    auto *link = link_button(banner, 11, 100, 22);
    link->setObjectName("ads_link_btn");
    connect(link, &QPushButton::clicked, this, guarded([this] { open_website(); }));
    l->addWidget(link);
    column->addWidget(outer);
    ads_banner = banner;
}

void KorviWallet::build_header() {
    auto *frame = new QWidget;
    frame->setObjectName("header_frame");
    // The title on the left, the buttons at the right edge; on a narrow
    // window the buttons move below the title.
    auto *row = new ui::FlowLayout(frame, 8, 8);
    row->setContentsMargins(24, 14, 24, 10);
    row->set_vertical_alignment(Qt::AlignVCenter);

    auto *left_block = new QWidget(frame);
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
    auto *badge = make_badge_pill(left_block, version_badge_text(), theme().GOLD, 11, 110);
    badge->setObjectName("version_badge");
    line1->addWidget(badge, 0, Qt::AlignVCenter);
    line1->addStretch(1);
    left->addLayout(line1);
    auto *sub = new QLabel(korvi::tr("subtitle"), left_block);
    sub->setObjectName("header_subtitle");
    sub->setFont(ui_font(12));
    sub->setWordWrap(true);
    set_tone(sub, "muted");
    left->addWidget(sub);
    row->addWidget(left_block);

    auto *buttons = new QWidget(frame);
    buttons->setObjectName("header_buttons");
    auto *bl = new ui::FlowLayout(buttons, 8, 6);
    bl->set_vertical_alignment(Qt::AlignVCenter);
    auto *cloud = new QWidget(buttons);
    cloud->setObjectName("cloud_auth_frame");
    auto *cl = new QHBoxLayout(cloud);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(6);
    bl->addWidget(cloud);

    auto *account = new QPushButton(buttons);
    account->setObjectName("header_sign_in_btn");
    account->setFont(ui_font(12, true));
    account->setMinimumSize(170, 34);
    connect(account, &QPushButton::clicked, this, guarded([this] { show_cloud_sign_in(); }));
    ui::coming_soon(account);  // until the cloud account window exists
    bl->addWidget(account);

    auto *settings = new QPushButton(korvi::tr("settings"), buttons);
    settings->setObjectName("settings_btn");
    settings->setFont(ui_font(12, true));
    settings->setMinimumSize(110, 34);
    connect(settings, &QPushButton::clicked, this, guarded([this] { open_settings_menu(); }));
    bl->addWidget(settings);
    row->addWidget(buttons);

    column->addWidget(frame);
    header_frame = frame;
    version_badge = badge;
    header_subtitle = sub;
    settings_btn = settings;
    header_sign_in_btn = account;
    cloud_auth_frame = cloud;
    m_runner->set_busy_label_host(cloud);
    _refresh_cloud_auth_header();
}

void KorviWallet::_refresh_branding() {
    run_guarded([this] {
        setWindowTitle(main_window_title());
        if (version_badge) {
            version_badge->setText(version_badge_text());
            style_badge_pill(version_badge, theme().GOLD, 11, 110);
        }
    });
}

void KorviWallet::_refresh_cloud_auth_header() {
    // The cloud account area is filled by the account window's code; here
    // only the account button follows the session.
    if (header_sign_in_btn)
        header_sign_in_btn->setText(korvi::tr(load_cloud_session() ? "act_account" : "act_sign_in"));
}

void KorviWallet::_refresh_cloud_sync_controls() {
    // The not-synced banner and the sync controls arrive with the account window.
}

void KorviWallet::show_cloud_sign_in() {
    // The sign-in and account windows arrive with the cloud client.
}

QMenu *KorviWallet::open_settings_menu() {
    auto *menu = new QMenu(this);
    menu->setObjectName("settings_menu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(ui_font(10));
    auto val = [](const char *k, const char *d) { return QString::fromStdString(get_setting(k, d).value_or(d)); };
    bool dark = val("dark_mode", "0") == "1";
    bool compact = val("compact_mode", "0") == "1";
    bool myanmar = val("app_lang", "en") == "my";
    // Each entry acts after the menu has closed, so a rebuild never runs
    // beneath an open menu.
    auto add = [&](const QString &label, const char *name, std::function<void()> fn) {
        QAction *a = menu->addAction(label);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this,
                [this, fn] { QTimer::singleShot(0, this, guarded([fn] { fn(); })); });
        return a;
    };
    add(korvi::tr(dark ? "menu_light" : "menu_dark"), "menu_theme", [this] { toggle_dark_mode(); });
    add(compact ? QStringLiteral("⤡  ") + korvi::tr("comfort") : QStringLiteral("⤢  ") + korvi::tr("compact"),
        "menu_density", [this] { toggle_density_mode(); });
    add(QStringLiteral("🌐  ") + (myanmar ? QStringLiteral("Switch to English") : QStringLiteral("မြန်မာဘာသာသို့ပြောင်း")),
        "menu_language", [this] { toggle_language(); });
    menu->addSeparator();
    add(korvi::tr("menu_exchange"), "menu_exchange", [this] { show_exchange_rate_settings(); });
    add(korvi::tr("menu_security"), "menu_security", [this] { show_pin_settings(); });
    menu->addSeparator();
    QAction *about = add(korvi::tr("menu_about"), "menu_about", [] {});
    about->setEnabled(false);  // the About window arrives with the update check
    about->setToolTip(QStringLiteral("Coming soon"));
    menu->setToolTipsVisible(true);
    QPoint at = settings_btn ? settings_btn->mapToGlobal(QPoint(0, settings_btn->height() + 4)) : QCursor::pos();
    menu->popup(at);
    return menu;
}

void KorviWallet::build_footer() {
    auto *footer = new QWidget;
    footer->setObjectName("footer");
    auto *l = new QVBoxLayout(footer);
    l->setContentsMargins(24, 16, 24, 12);
    l->setSpacing(4);
    auto *line1 = new QHBoxLayout;
    line1->addStretch(1);
    auto *promo = new QLabel(QString::fromUtf8(FOOTER_PROMO), footer);
    promo->setFont(ui_font(10));
    set_tone(promo, "muted");
    line1->addWidget(promo);
    auto *link = link_button(footer, 10, 90, 20);
    link->setObjectName("footer_link_btn");
    connect(link, &QPushButton::clicked, this, guarded([this] { open_website(); }));
    line1->addWidget(link);
    line1->addStretch(1);
    l->addLayout(line1);
    auto *ver = new QLabel(QStringLiteral("Power By Tarnel  \u00b7  Version %1").arg(APP_BUILD_LABEL), footer);
    ver->setObjectName("footer_version");
    ver->setFont(ui_font(11));
    set_tone(ver, "muted");
    ver->setAlignment(Qt::AlignCenter);
    l->addWidget(ver);
    auto *name = new QLabel(QStringLiteral("Korvi Wallet"), footer);
    name->setFont(ui_font(10));
    set_tone(name, "muted");
    name->setAlignment(Qt::AlignCenter);
    l->addWidget(name);
    column->addWidget(footer);
}

}  // namespace korvi
