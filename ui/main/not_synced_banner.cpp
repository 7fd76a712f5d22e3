/*
 * Shows a framed row with a wrapping message, a sync button that emits sync_requested and a
 * dismiss button. The banner starts hidden; follow shows it only while the user is signed in
 * locally and has not dismissed it. A dismissal lasts for the life of the banner, so every later
 * follow call keeps it hidden.
 */
#include "ui/main/not_synced_banner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/theme.h"
#include "ui/main/form_helpers.h"

namespace korvi {

NotSyncedBanner::NotSyncedBanner(QWidget *parent) : QWidget(parent) {
    setObjectName("not_synced_banner");
    const ThemeColors &c = theme();
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 4, 24, 2);
    auto *frame = new QFrame(this);
    frame->setObjectName("not_synced_frame");
    // The object-name selector limits the frame's background and border to the frame itself, so
    // the label and buttons inside do not inherit the border.
    frame->setStyleSheet(QStringLiteral("QFrame#not_synced_frame { background-color: %1; border: 1px solid %2;"
                                        " border-radius: 8px; }")
                             .arg(c.SURFACE_SOFT, c.GOLD));
    outer->addWidget(frame);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(0);
    auto *text = new QLabel(korvi::tr("not_synced_banner"), frame);
    text->setObjectName("not_synced_text");
    text->setFont(ui_font(11));
    text->setWordWrap(true);
    set_tone(text, "dark");
    // The stretch gives the message all spare width, so the buttons keep their sizes and the text
    // wraps when space runs short.
    row->addWidget(text, 1);
    row->addSpacing(8);
    auto *sync = new QPushButton(korvi::tr("act_sync_to_cloud"), frame);
    sync->setObjectName("banner_sync_btn");
    ui::paint_button(sync, QStringLiteral("#0e7490"), QStringLiteral("#0f766e"), QStringLiteral("#ffffff"), QString(),
                     8, 11);
    sync->setMinimumSize(120, 26);
    sync->setFixedHeight(26);
    connect(sync, &QPushButton::clicked, this, guarded([this] { Q_EMIT sync_requested(); }));
    row->addWidget(sync);
    row->addSpacing(4);
    auto *dismiss_btn = new QPushButton(korvi::tr("btn_dismiss"), frame);
    dismiss_btn->setObjectName("banner_dismiss_btn");
    ui::paint_button(dismiss_btn, QStringLiteral("transparent"), c.HOVER_SOFT, c.TEXT_MUTED, c.TEXT_MUTED, 8, 11);
    // paint_button sets a bold font; setting the plain font afterwards makes the dismiss text
    // regular.
    dismiss_btn->setFont(ui_font(11));
    dismiss_btn->setMinimumSize(70, 26);
    dismiss_btn->setFixedHeight(26);
    connect(dismiss_btn, &QPushButton::clicked, this, guarded([this] { dismiss(); }));
    row->addWidget(dismiss_btn);
    // Hidden from the start; only follow decides when it appears.
    hide();
}

// Visible only when signed in locally and never dismissed; each call re-applies this, so the owner
// can call it after every session change.
void NotSyncedBanner::follow(bool signed_in_local) { setVisible(signed_in_local && !m_dismissed); }

// Nothing shown clears the flag, so after this the banner stays hidden whatever follow is given.
void NotSyncedBanner::dismiss() {
    hide();
    m_dismissed = true;
}

}  // namespace korvi
