/*
 * Builds the title text from APP_VERSION and APP_CODENAME, and a 1100×900 window whose only
 * content is the translated "subtitle" text, centred.
 */
#include "app/main_window.h"

#include <QLabel>

#include "app/constants.h"
#include "app/strings.h"

namespace korvi {

QString main_window_title() {
    return QStringLiteral("Korvi Wallet  v%1 \u00b7 %2").arg(APP_VERSION, APP_CODENAME);
}

KorviWallet::KorviWallet(QWidget *parent) : QMainWindow(parent) {
    setObjectName("korvi_main_window");
    setWindowTitle(main_window_title());
    resize(1100, 900);
    auto *label = new QLabel(korvi::tr("subtitle"), this);  // owned by the window
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
}

}  // namespace korvi
