#include "ui/main/website.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

#include "app/error_guard.h"
#include "app/look.h"
#include "cloud/service_urls.h"

namespace korvi {

// The address is a setting of the build, the same in either interface language.
void open_website() { QDesktopServices::openUrl(QUrl(website_url())); }

QPushButton *website_link_button(QWidget *parent, int size, int w, int h) {
    auto *b = new QPushButton(website_host(), parent);
    b->setProperty("korviRole", "link");
    QFont f = ui_font(size);
    f.setUnderline(true);
    b->setFont(f);
    b->setFixedSize(std::max(w, QFontMetrics(f).horizontalAdvance(b->text()) + 12), h);
    QObject::connect(b, &QPushButton::clicked, b, guarded([] { open_website(); }));
    return b;
}

}  // namespace korvi
