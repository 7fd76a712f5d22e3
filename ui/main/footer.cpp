/*
 * Builds the foot of the main column as three centred lines stacked vertically: a muted
 * promotional caption followed by the website link button, then the build label, then the name.
 * Every text is set once here; nothing in the footer changes after construction.
 */
#include "ui/main/footer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/constants.h"
#include "app/look.h"
#include "ui/main/website.h"

namespace korvi {

namespace {

// Fixed in the build, the same in either interface language.
const char *const FOOTER_PROMO = "Get the latest version and tips at";

// A label owned by `parent`, in the interface font at `size` points and the muted tone.
QLabel *muted_label(QWidget *parent, const QString &text, int size) {
    auto *l = new QLabel(text, parent);
    l->setFont(ui_font(size));
    set_tone(l, "muted");
    return l;
}

}  // namespace

Footer::Footer(QWidget *parent) : QWidget(parent) {
    setObjectName("footer");
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(24, 16, 24, 12);
    l->setSpacing(4);
    auto *line1 = new QHBoxLayout;
    // Equal stretches on both sides split the spare width evenly, so the caption and the link stay
    // centred as one group.
    line1->addStretch(1);
    line1->addWidget(muted_label(this, QString::fromUtf8(FOOTER_PROMO), 10));
    auto *link = website_link_button(this, 10, 90, 20);
    link->setObjectName("footer_link_btn");
    line1->addWidget(link);
    line1->addStretch(1);
    l->addLayout(line1);
    auto *ver = muted_label(this, QStringLiteral("Power By Tarnel  \u00b7  Version %1").arg(APP_BUILD_LABEL), 11);
    ver->setObjectName("footer_version");
    ver->setAlignment(Qt::AlignCenter);
    l->addWidget(ver);
    auto *name = muted_label(this, QStringLiteral("Korvi Wallet"), 10);
    name->setAlignment(Qt::AlignCenter);
    l->addWidget(name);
}

}  // namespace korvi
