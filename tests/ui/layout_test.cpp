// The main column's input rules: the wheel over drop-downs and Ctrl+F.
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "tests/ui/ui_fixture.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

// A wheel turn as the window system delivers it: to the widget under the
// pointer first, then to its parents while nobody takes it.
void wheel(QWidget *target, int dy) {
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent ev(local, target->mapToGlobal(local), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&ev);
    QCoreApplication::instance()->notify(target, &ev);
}

}  // namespace

TEST_F(UiTest, WheelOverADropDownScrollsThePageUnlessItHasTheFocus) {
    auto &w = window();
    w.resize(760, 560);
    pump();
    QScrollBar *page = w.scrollable->verticalScrollBar();
    for (QComboBox *menu : {w.currency_menu.data(), w.type_filter_menu.data()}) {
        SCOPED_TRACE(menu->objectName().toStdString());
        w.scrollable->ensureWidgetVisible(menu);
        w.amount_entry->setFocus();
        pump();
        const QString value = menu->currentText();
        int at = page->value();
        wheel(menu, -120);
        pump();
        EXPECT_EQ(menu->currentText(), value);
        EXPECT_FALSE(menu->hasFocus());
        EXPECT_GT(page->value(), at);

        menu->setFocus();
        w.scrollable->ensureWidgetVisible(menu);
        pump();
        at = page->value();
        wheel(menu, -120);
        pump();
        EXPECT_NE(menu->currentText(), value);
        EXPECT_EQ(page->value(), at);
        menu->setCurrentText(value);
    }
}

TEST_F(UiTest, CtrlFBringsTheSearchFieldIntoView) {
    auto &w = window();
    w.resize(760, 560);
    pump();
    w.scrollable->verticalScrollBar()->setValue(0);
    pump();
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    pump();
    EXPECT_TRUE(w.search_entry->hasFocus());
    const QRect r(w.search_entry->mapTo(w.scrollable->viewport(), QPoint(0, 0)), w.search_entry->size());
    EXPECT_TRUE(w.scrollable->viewport()->rect().contains(r));
}
