#pragma once
// The top of the main column: the promotional banner, the title with the
// version badge, the cloud area, the account button and the settings button
// with its menu. The menu's switches are asked of the owner by signals.

#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;

namespace korvi {

class WindowContext;

class Header : public QWidget {
    Q_OBJECT
public:
    // Hands its cloud area to the runner for the busy caption.
    explicit Header(const WindowContext &ctx, QWidget *parent = nullptr);

    // Pops the menu up under the settings button (deleted when it closes).
    // An entry emits its signal once the menu has closed, so a rebuild never
    // runs beneath an open menu.
    QMenu *open_settings_menu();
    // The version badge: the build's version and codename.
    void refresh_branding();
    // Rebuilds the cloud status row and the account button's caption from
    // the session (also re-applies the version badge).
    void refresh_cloud_auth_header();
    // Puts `w` directly below the promotional banner (the not-synced banner).
    void insert_below_banner(QWidget *w);
    // Where the cloud controls and the busy caption go.
    QWidget *cloud_area() const { return m_cloud_area; }

Q_SIGNALS:
    void theme_toggle_requested();
    void density_toggle_requested();
    void language_toggle_requested();
    void exchange_rates_requested();
    void pin_settings_requested();
    void about_requested();
    // The account button, and the cloud status row's buttons.
    void account_requested();
    void refresh_from_cloud_requested();
    void sync_requested();
    void sign_out_requested();

private:
    QWidget *build_ads_banner();
    QWidget *build_title_row();

    QLabel *m_version_badge = nullptr;
    QWidget *m_cloud_area = nullptr;
    QPushButton *m_account_btn = nullptr;
    QPushButton *m_settings_btn = nullptr;
};

}  // namespace korvi
