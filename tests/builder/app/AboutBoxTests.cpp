/*
 * Checks the about box's countdown by calling its timer handler directly instead of waiting a
 * second per tick, and checks that only Escape hides a shown box. A box built but never shown
 * already counts down and hides itself after five ticks, while a shown box takes six.
 */
#include "builder/app/AboutBox.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace quill::builder {
namespace {

// Reproduces the label text the box shows while counting, so each tick's caption can be compared
// exactly.
QString Countdown(int seconds) { return QStringLiteral("Press ESC [closing in %1 seconds]").arg(seconds); }

// After creation the label already reads 5 and the first tick reads 4, so an unshown box reaches
// the close text on its fifth tick.
TEST(AboutBox, CountsDownUnseenFromCreation) {
    TForm1 box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(box.Label1->text(), Countdown(5));
    EXPECT_TRUE(box.Timer1->isActive());
    EXPECT_EQ(box.Timer1->interval(), 1000);
    for (const int shown : {4, 3, 2, 1}) {
        box.Timer1Timer();
        EXPECT_EQ(box.Label1->text(), Countdown(shown));
    }
    box.Timer1Timer();
    EXPECT_EQ(box.Label1->text(), QStringLiteral("Press ESC to close"));
    EXPECT_FALSE(box.isVisible());
}

// After show() the first tick still reads 5, so a shown box needs six ticks before it hides.
TEST(AboutBox, ShownBoxClosesAfterFiveSeconds) {
    TForm1 box;
    box.show();
    EXPECT_EQ(box.SecondsLeft, 5);
    for (const int shown : {5, 4, 3, 2, 1}) {
        box.Timer1Timer();
        EXPECT_EQ(box.Label1->text(), Countdown(shown));
        EXPECT_TRUE(box.isVisible());
    }
    box.Timer1Timer();
    EXPECT_EQ(box.Label1->text(), QStringLiteral("Press ESC to close"));
    EXPECT_FALSE(box.isVisible());
}

TEST(AboutBox, OnlyEscCloses) {
    TForm1 box;
    // With the timer stopped, no tick can hide the box while the keys are tried.
    box.Timer1->stop();
    box.show();
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Return, Qt::Key_Space, Qt::Key_F4}) {
        QTest::keyClick(&box, key);
        EXPECT_TRUE(box.isVisible()) << key;
    }
    QTest::mouseClick(box.Image1, Qt::LeftButton);
    EXPECT_TRUE(box.isVisible());
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
}  // namespace quill::builder
