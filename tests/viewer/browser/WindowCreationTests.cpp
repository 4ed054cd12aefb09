// The viewer window's creation step: frame, size, icon and toolbar from the settings, the
// first page, and what an error in a step leaves.
#include "BrowserSupport.h"

#include "package/IniText.h"
#include "support/TestSupport.h"
#include "viewer/core/ViewerRules.h"
#include "viewer/ui/ViewerGlobals.h"

#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <cstdlib>
#include <gtest/gtest.h>

namespace quill::viewer::test {
namespace {

// The one start page; its title is "Start".
const std::vector<std::pair<std::string, std::string>> Pages = {
    {"index.htm", "<html><head><title>Start</title></head><body>start page</body></html>"}};

// The captions the eight buttons carry before the settings are applied; a step that stops before
// the toolbar leaves them unchanged.
const QStringList DesignCaptions = {"Back", "Forward", "Refresh", "Stop", "Print", "Search", "About", "Home"};

// Reads the eight buttons in slot order and writes "-" for a slot whose button is null because the
// settings left it out.
QStringList Captions(const TForm1& window) {
    QStringList captions;
    for (QToolButton* button : {window.SpeedButton1, window.SpeedButton2, window.SpeedButton3, window.SpeedButton4,
                                window.SpeedButton5, window.SpeedButton6, window.SpeedButton7, window.SpeedButton8})
        captions << (button ? button->text() : QStringLiteral("-"));
    return captions;
}

// The window's frame lies within the screen's available area, centred there, and the window has
// the wanted size as far as that area allows (a resizable one no smaller than its controls need).
void ExpectCentred(const TForm1* window, QSize wanted) {
    // frameExtra is what the frame adds around the client area, so the client may grow only to the
    // available area minus that. For example, 99999x99999 on a 1280x984 area with an 8x31 frame
    // extra ends at 1272x953.
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QSize frameExtra = frame.size() - window->size();
    // Only a resizable window is raised to its minimum size hint; a fixed one keeps the wanted
    // size even when that is smaller.
    if (window->Sizeable()) wanted = wanted.expandedTo(window->minimumSizeHint());
    EXPECT_EQ(window->size(), wanted.boundedTo(area.size() - frameExtra));
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // The left and right margins may differ by one pixel, to allow for an odd leftover width; the
    // same holds vertically.
    EXPECT_LE(std::abs((frame.left() - area.left()) - (area.right() - frame.right())), 1) << frame.x();
    EXPECT_LE(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())), 1) << frame.y();
}

TEST(ViewerWindowCreation, ResolutionSetsTheSizeOrMaximizesAndABadOneStopsTheStep) {
    // In "x768" the empty text before the 'x' fails first, so the design size 792x573 stays. In
    // "800x" the width 800 is already applied when the empty height fails. "maximized" is not the
    // exact word Maximized, so its text before the 'x', 'ma', is read as a number and fails.
    const struct {
        const char* resolution;
        bool resizable;
        QSize size;            // expected size; design size where the width failed
        bool maximized;
        const char* error;     // the error box, or null
    } cases[] = {
        {"1024x768", true, {1024, 768}, false, nullptr},
        {"1024x768", false, {1024, 768}, false, nullptr},
        {"x768", true, {792, 573}, false, "'' is not a valid integer value"},
        {"800x", true, {800, 573}, false, "'' is not a valid integer value"},
        {"Maximized", false, {792, 573}, true, nullptr},
        {"maximized", true, {792, 573}, false, "'ma' is not a valid integer value"},
        {"99999x99999", true, {99999, 99999}, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resolution);
        BookSettings settings;
        settings.Title = "Sized book";
        settings.Resolution = c.resolution;
        settings.Resizable = c.resizable;
        // A caption set in the settings shows whether the toolbar step ran, which it does only
        // when no error came earlier.
        settings.Toolbar[0].Caption = "Go back";
        ViewedBook book(settings, Pages);
        // Collects the error boxes the step raises, read back through Errors().
        ScriptedMessageBoxes messages;
        TForm1* window = book.Open();

        EXPECT_EQ(window->windowTitle(), "Sized book");  // the steps before the error stay done
        EXPECT_EQ(window->isMaximized(), c.maximized);
        // A maximized window's size depends on the screen, so only the other windows are measured.
        if (!c.maximized) ExpectCentred(window, c.size);
        if (c.error) {
            ASSERT_EQ(messages.Errors().size(), 1u);
            EXPECT_EQ(messages.Errors()[0], c.error);
            // The steps after it do not happen: design buttons, timer at 1000 ms, no page.
            EXPECT_EQ(Captions(*window), DesignCaptions);
            EXPECT_EQ(window->TransTimer->interval(), DesignTimerInterval);
            EXPECT_TRUE(NoLoadStarted(window));
            EXPECT_EQ(book.History().Count(), 0);
            // The window stays shown and registered even though its creation stopped early.
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(ViewerWindows->contains(window));
        } else {
            EXPECT_TRUE(messages.Errors().empty());
            EXPECT_EQ(window->SpeedButton1->text(), "Go back");
            EXPECT_EQ(window->TransTimer->interval(), TransTimerInterval);
            EXPECT_TRUE(WaitFirstPage(window, "index.htm"));
        }
        // A frame that cannot be resized has no maximize icon, unless the ebook is maximized.
        EXPECT_EQ(window->Sizeable(), c.resizable);
        EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), c.resizable || c.maximized);
        if (!c.resizable && !c.maximized) {
            // Without resizing, the minimum and maximum sizes are equal, which fixes the client
            // size.
            EXPECT_EQ(window->minimumSize(), window->maximumSize());
        }
        // Minimize is offered in every case.
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    }
}

// Every window, the first and those of "New window", at the book's size where it fits: the
// screen of the test run (1280 x 1024) and a laptop's (1366 x 768) both get books too tall.
TEST(ViewerWindowCreation, EveryWindowLiesCentredInTheAvailableArea) {
    // 1400x600 is wider than the 1280-pixel test screen and must be narrowed. 300x200 checks the
    // small end, where a resizable window is raised to its size hint when that is larger.
    for (const QSize size : {QSize(1100, 850), QSize(900, 700), QSize(1400, 600), QSize(300, 200)}) {
        for (const bool resizable : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                         (resizable ? "" : " fixed"));
            BookSettings settings;
            settings.Resolution = std::to_string(size.width()) + "x" + std::to_string(size.height());
            settings.Resizable = resizable;
            ViewedBook book(settings, Pages);
            TForm1* first = book.Open();
            ASSERT_TRUE(WaitFirstPage(first, "index.htm"));
            ExpectCentred(first, size);
            // The window opened from the menu must be sized and centred by the same rule as the
            // first one.
            first->Newwindow1->trigger();
            ASSERT_EQ(ViewerWindows->size(), 2);
            // last() is the window just opened.
            TForm1* second = ViewerWindows->last();
            ASSERT_TRUE(WaitFirstPage(second, "index.htm"));
            ExpectCentred(second, size);
        }
    }
}

TEST(ViewerWindowCreation, ToolbarFollowsTheSlotsWithoutGaps) {
    // A valid bitmap, used as the glyph wherever a case gives a button an icon.
    const std::string glyph = BitmapBytes();
    // The first page follows the Home slot: when it is present the book's index.htm loads, and
    // when it is absent the viewer's own navigate page does.
    const struct {
        const char* what;
        std::array<ToolSlot, ToolbarSlotCount> toolbar;
        std::string firstPage;
    } cases[] = {
        {"all slots",
         {{{true, "Back", glyph},
           {true, "Forward", glyph},
           {true, "Refresh", glyph},
           {true, "Stop", glyph},
           {true, "Print", glyph},
           {true, "Search", glyph},
           {true, "About", glyph},
           {true, "Home page", glyph}}},
         "index.htm"},
        {"Home absent",
         {{{true, "Back", ""},
           {true, "Forward", ""},
           {true, "Refresh", ""},
           {true, "Stop", ""},
           {true, "Print", ""},
           {true, "Search", ""},
           {true, "About", ""},
           {false, "", ""}}},
         "navigation_bar/navigate.h"},
        {"Back absent, a glyph without caption, a caption without glyph",
         {{{false, "", ""},
           {true, "", glyph},
           {true, "Refresh", ""},
           {true, "Stop", ""},
           {true, "Print", ""},
           {true, "Search", ""},
           {true, "About", ""},
           {true, "Home", ""}}},
         "index.htm"},
        {"no slot",
         {{{false, "", ""},
           {false, "", ""},
           {false, "", ""},
           {false, "", ""},
           {false, "", ""},
           {false, "", ""},
           {false, "", ""},
           {false, "", ""}}},
         "navigation_bar/navigate.h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BookSettings settings;
        settings.Toolbar = c.toolbar;
        ViewedBook book(settings, Pages);
        ScriptedMessageBoxes messages;
        TForm1* window = book.Open();
        EXPECT_TRUE(messages.Errors().empty());
        EXPECT_TRUE(WaitFirstPage(window, c.firstPage));

        // Slot order, and the visual order Home, About, Back, Forward, Refresh, Search, Stop, Print
        // side by side from the left edge.
        int x = 0;
        for (std::size_t slot : {7u, 6u, 0u, 1u, 2u, 5u, 3u, 4u}) {
            QToolButton* button = window->ToolButtons[slot];
            EXPECT_EQ(button != nullptr, c.toolbar[slot].Present) << slot;
            // An absent slot adds no width, so the next present button starts where the previous
            // one ended, with no gap.
            if (!button) continue;
            EXPECT_EQ(button->text().toStdString(), c.toolbar[slot].Caption);
            // Each button's width comes from ButtonWidth of its own caption.
            EXPECT_EQ(button->width(), window->ButtonWidth(c.toolbar[slot].Caption)) << slot;
            EXPECT_EQ(button->x(), x) << slot;
            // A button has an icon exactly when its slot gives a glyph; a glyph without a caption
            // still makes a button.
            EXPECT_EQ(button->icon().isNull(), c.toolbar[slot].Glyph.empty()) << slot;
            x += button->width();
        }
        // An empty caption still gets a 50-pixel button.
        EXPECT_EQ(window->ButtonWidth(""), 50);
        // The panel holds one button per present slot and no others, so absent slots are not
        // merely hidden buttons.
        EXPECT_EQ(window->TePanel1->findChildren<QToolButton*>().size(),
                  std::count_if(c.toolbar.begin(), c.toolbar.end(), [](const ToolSlot& s) { return s.Present; }));
    }
}

TEST(ViewerWindowCreation, ABadIconOrGlyphStopsTheStepThere) {
    // Each case stops at a different point. A missing or invalid icon stops before the toolbar and
    // leaves the design captions. An invalid Forward glyph stops once the captions of slots 0 and
    // 1 are set.
    const struct {
        const char* what;
        std::optional<std::string> icon;
        std::string forwardGlyph;
        const char* error;
        QStringList captions;
    } cases[] = {
        {"no icon", std::nullopt, "", "Icon image is not valid", DesignCaptions},
        {"icon not an icon", std::string("not an icon"), "", "Icon image is not valid", DesignCaptions},
        {"glyph not a bitmap", IconBytes(), "not a bitmap", "Bitmap image is not valid",
         {"My back", "My forward", "Refresh", "Stop", "Print", "Search", "About", "Home"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BookSettings settings;
        settings.Title = "Iconic";
        settings.Resolution = "900x700";
        settings.Icon = c.icon;
        settings.Toolbar[0].Caption = "My back";
        settings.Toolbar[1] = {true, "My forward", c.forwardGlyph};
        settings.Toolbar[7].Present = false;
        ViewedBook book(settings, Pages);
        ScriptedMessageBoxes messages;
        TForm1* window = book.Open();
        ASSERT_EQ(messages.Errors().size(), 1u);
        EXPECT_EQ(messages.Errors()[0], c.error);
        EXPECT_EQ(window->windowTitle(), "Iconic");
        // The size step comes before the icon step, so 900x700 holds in every case.
        ExpectCentred(window, QSize(900, 700));
        EXPECT_EQ(Captions(*window), c.captions);
        EXPECT_NE(window->SpeedButton8, nullptr);  // the absent Home slot was not reached
        EXPECT_EQ(window->TransTimer->interval(), DesignTimerInterval);
        EXPECT_TRUE(NoLoadStarted(window));
        // The menu still works.
        window->Showstartpage1->trigger();
        EXPECT_TRUE(WaitFirstPage(window, "navigation_bar/navigate.h"));
    }
}

// A start page may name a page the viewer makes itself, spelt as the builder accepts it: "\\"
// for "/", and a query or fragment after it.
TEST(ViewerWindowCreation, AStartPageNamingAGeneratedPageShowsIt) {
    // A backslash is read as "/" and a fragment or query is dropped when picking the generated
    // page, so each case lands on a plain path.
    const struct {
        const char* start;
        const char* path;
        const char* text;
    } cases[] = {
        {"navigation_bar/about.h", "navigation_bar/about.h", "About this book"},
        {"navigation_bar\\about.h#top", "navigation_bar/about.h", "About this book"},
        {"navigation_bar/navigate.h?from=start", "navigation_bar/navigate.h", "Go to start page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        BookSettings settings;
        settings.StartPage = c.start;
        // The about text is added to the parsed settings under "params" and "about", and the about
        // page must show it.
        MemIniFile ini = MemIniFile::Parse(BookSettingsText(settings));
        ini.WriteBytes("params", "about", "<p>About this book</p>");
        // The archive is built from explicit entries so that the edited config.ini goes in,
        // followed by folioview.dll and the start page.
        ViewedBook book(BuildArchive({{"config.ini", ini.ToText()}, {"folioview.dll", "library"}, Pages[0]}));
        TForm1* window = book.Open();
        ASSERT_TRUE(WaitFirstPage(window, c.path));
        EXPECT_TRUE(PageText(window).contains(QLatin1String(c.text))) << PageText(window).toStdString();
    }
}

}  // namespace
}  // namespace quill::viewer::test
