/*
 * Exercises the builder window's frame: its start state, the tab navigation and status help line,
 * the tooltip switch and tooltip table, the compression level menu, the help and web links, the
 * about box, and the accessible names and reading order. Most tests use the builder fixture, whose
 * desktop and message recorders capture opened addresses and shown messages instead of acting on
 * them. ReadAloud and FirstMissing turn a widget's accessibility tree into "Role:Name" lines and
 * check that expected lines appear in order.
 */
#include "BuilderTestSupport.h"

#include "builder/app/BuilderTexts.h"
#include "builder/app/TooltipSwitch.h"
#include "package/ResSetup.h"
#include "platform/AnsiCodec.h"
#include "platform/Skin.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <iterator>
#include <set>
#include <vector>

namespace quill::builder {
namespace {

using test::BuilderFixture;

// The help line expected on the status bar for a tab index; the index must be in range because the
// table is indexed without a check.
QString Help(int tab) { return QString::fromUtf8(TabHelpTexts[static_cast<std::size_t>(tab)]); }

TEST_F(BuilderFixture, StartState) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillbind"));
    EXPECT_EQ(form->Frame.TePageControl1->currentIndex(), 0);
    EXPECT_EQ(form->Frame.TeLabel2->text(),
              QStringLiteral("Assign eBook title, content of about page and other options"));
    EXPECT_EQ(form->Compilation.tefxButton16->text(), QStringLiteral("Best compression"));
    EXPECT_EQ(form->Branding.TeLabeledEdit4->text(), QStringLiteral("0000123400001234"));
    EXPECT_FALSE(form->Frame.TeSpeedButton1->isEnabled());
    EXPECT_TRUE(form->Compilation.Gauge1->isHidden());
    EXPECT_TRUE(form->Compilation.Animate1->isHidden());
    EXPECT_TRUE(form->Options.TeMemo1->toPlainText().isEmpty());
    EXPECT_TRUE(form->FilePaths.empty());
    EXPECT_EQ(form->ListedSize, 0u);
    EXPECT_EQ(form->Files.Label2->text(), QStringLiteral("Root:"));
    EXPECT_EQ(form->Files.Label7->text(), QStringLiteral("Total size:"));
    EXPECT_EQ(form->Files.TeLabel1->text(), QStringLiteral("index.htm"));
    EXPECT_EQ(form->Options.xwsize->text(), QStringLiteral("800"));
    EXPECT_EQ(form->Options.ywsize->text(), QStringLiteral("600"));
    EXPECT_FALSE(form->Menus.Hints1->isChecked());
    // Tooltips start switched off both in the menu check and in the global switch.
    EXPECT_FALSE(TooltipsEnabled());

    // The eight slots in glyph-key order, each with its check box.
    const char* checks[] = {"TeCheckBox5", "TeCheckBox6", "TeCheckBox7", "TeCheckBox8",
                            "TeCheckBox9", "TeCheckBox10", "TeCheckBox11", "TeCheckBox4"};
    // Captions by slot, in the same glyph-key order as the buttons; the check box of the last slot
    // is TeCheckBox4, out of the numeric run of the others.
    const char* captions[] = {"Back", "Next", "Refresh", "Stop", "Print", "Search", "About", "Start"};
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot) {
        ASSERT_NE(form->ToolButtons()[slot], nullptr);
        EXPECT_EQ(form->ToolButtons()[slot]->objectName(), QString::fromLatin1(ToolbarGlyphKeys[slot]));
        EXPECT_EQ(form->ToolChecks()[slot]->objectName(), QString::fromLatin1(checks[slot]));
        EXPECT_TRUE(form->ToolChecks()[slot]->isChecked());
        EXPECT_TRUE(form->ToolButtons()[slot]->isEnabled());
        EXPECT_EQ(form->ToolButtons()[slot]->text(), QString::fromLatin1(captions[slot]));
        EXPECT_FALSE(form->ToolButtons()[slot]->Glyph().isEmpty());
    }
}

// A volume serial source that reports nothing leaves the eBook number empty instead of the usual
// default.
TEST(BuilderStart, NoMachineIdentityLeavesTheNumberEmpty) {
    SetVolumeSerialSource([] { return std::optional<std::uint32_t>(); });
    TBuilderForm form;
    EXPECT_TRUE(form.Branding.TeLabeledEdit4->text().isEmpty());
    // The default source is put back so later tests see the normal number.
    SetVolumeSerialSource(nullptr);
}

// What a person reads on a widget, a screen reader included, in reading order: "Role:Name" for
// each named part (the items of lists and trees are content, not read here).
QStringList ReadAloud(QWidget* widget) {
    QStringList lines;
    // Held in a std::function so that the lambda can call itself recursively.
    const std::function<void(QAccessibleInterface*)> read = [&](QAccessibleInterface* node) {
        if (node == nullptr || !node->isValid()) return;
        const QAccessible::Role role = node->role();
        const QString name = node->text(QAccessible::Name);
        // Client nodes, the window's own frame, are left out even when named, so only controls
        // appear.
        if (!name.isEmpty() && role != QAccessible::Client)
            lines << QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role)) + QLatin1Char(':') +
                         name;
        // List, tree and combo box items are content, so the walk does not descend into them.
        if (role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::ComboBox) return;
        for (int i = 0; i < node->childCount(); ++i) read(node->child(i));
    };
    read(QAccessible::queryAccessibleInterface(widget));
    return lines;
}

// The first of expected that does not come in lines in its order (others may come between);
// empty when all do.
std::string FirstMissing(const QStringList& lines, const std::vector<QString>& expected) {
    qsizetype at = 0;
    for (const QString& line : expected) {
        // The search starts just after the previous match, which enforces order: for lines A,X,B
        // the expectation A,B passes, but B,A returns "A" because no A follows B.
        at = lines.indexOf(line, at);
        if (at < 0) return line.toStdString();
        ++at;
    }
    return {};
}

// Each tab as a person reads it: its caption, then its controls in their order, each under its
// own caption or the label beside it.
TEST_F(BuilderFixture, EachTabReadsWithItsCaptionsInOrder) {
    // Each of the eight toolbar roles contributes its check box, picture button and caption field,
    // 24 lines in all.
    std::vector<QString> toolbar;
    for (const char* role : {"Home", "Back", "Forward", "Refresh", "Stop", "Print", "Search", "About"})
        toolbar.insert(toolbar.end(), {QStringLiteral("CheckBox:Show the %1 button").arg(role),
                                       QStringLiteral("Button:%1 button picture").arg(role),
                                       QStringLiteral("EditableText:%1 caption").arg(role)});
    const std::pair<const char*, std::vector<QString>> tabs[] = {
        {"Options",
         {"EditableText:eBook Title", "Grouping:Custom about page setup", "EditableText:Custom about page setup",
          "Grouping:eBook window parameters", "StaticText:Size:", "EditableText:Size:", "StaticText:X",
          "EditableText:X", "CheckBox:Maximized", "CheckBox:eBook resizable", "CheckBox:Enable context menu",
          "Button:Load eBook icon", "Graphic:eBook icon"}},
        {"Files",
         {"Tree:Folder", "Button:Create list", "Button:Remove >", "Button:Assign start page", "Grouping: Order ",
          "Button:Up", "Button:Down", "List:Pages in build order",
          "StaticText:Root:", "StaticText:Total size:", "StaticText:Start page:", "StaticText:index.htm"}},
        {"Security",
         {"EditableText:User name/ID", "EditableText:Password/serial", "Button:Generate", "Button:Add user/Change user",
          "Button:Delete user", "List:Users"}},
        {"Toolbar", toolbar},
        {"Bookmarks",
         {"EditableText:Bookmark name", "ComboBox:Page name", "Button:Add Bookmark/Update Bookmark",
          "Button:Remove Bookmark", "List:Bookmarks"}},
        {"Branding",
         {"EditableText:eBook number", "Button:Default", "Button:Create new", "Button:Add", "Button:Remove",
          "List:eBook number list", "EditableText:Customize tags", "Button:Add tag", "Button:Update Tag",
          "Button:Remove tag", "List:Tags", "EditableText:Branding Password", "CheckBox:Light Brander",
          "Button:Create Brander"}},
        {"Compilation",
         {"StaticText:Select the", "ButtonMenu:Best compression", "StaticText:for eBook", "Button:Create eBook"}},
    };
    form->show();
    QTabWidget* pages = form->Frame.TePageControl1;
    // The table must list exactly as many tabs as the page control has, so an added or removed tab
    // fails here.
    ASSERT_EQ(pages->count(), static_cast<int>(std::size(tabs)));
    for (int i = 0; i < pages->count(); ++i) {
        const auto& [caption, controls] = tabs[i];
        EXPECT_EQ(pages->tabText(i), QString::fromLatin1(caption)) << "tab " << i;
        const QStringList read = ReadAloud(pages->widget(i));
        EXPECT_EQ(FirstMissing(read, controls), "") << caption << " reads:\n"
                                                    << read.join(QLatin1Char('\n')).toStdString();
    }
    // The frame's own buttons are only checked for presence, not for their order.
    const QStringList frame = ReadAloud(form.get());
    for (const char* button : {"Button:Launch created eBook", "Button:Previous", "Button:Next"})
        EXPECT_TRUE(frame.contains(QLatin1String(button))) << button;
}

TEST_F(BuilderFixture, PreviousAndNextWrapAround) {
    for (int start = 0; start < 7; ++start) {
        form->ShowTab(start);
        form->Frame.tefxButton19->click();
        // Next from the last tab, 6, wraps to (6 + 1) % 7 = 0.
        EXPECT_EQ(form->Frame.TePageControl1->currentIndex(), (start + 1) % 7) << "next from " << start;
        EXPECT_EQ(form->Frame.TeLabel2->text(), Help((start + 1) % 7));
        form->ShowTab(start);
        form->Frame.tefxButton18->click();
        // Adding 6 modulo 7 steps back one tab: from tab 0, (0 + 6) % 7 = 6, the last tab.
        EXPECT_EQ(form->Frame.TePageControl1->currentIndex(), (start + 6) % 7) << "previous from " << start;
        EXPECT_EQ(form->Frame.TeLabel2->text(), Help((start + 6) % 7));
    }
    form->ShowTab(2);
    // Seven steps forward make a full cycle and land back on tab 2.
    for (int i = 0; i < 7; ++i) form->TeButton2Click();
    EXPECT_EQ(form->Frame.TePageControl1->currentIndex(), 2);
    // Indexes outside 0..6 are ignored and leave the current tab as it was.
    form->ShowTab(7);
    form->ShowTab(-1);
    EXPECT_EQ(form->Frame.TePageControl1->currentIndex(), 2);
}

TEST_F(BuilderFixture, StatusTextStaysUntilATabIsShown) {
    form->show();
    form->Frame.TeLabel2->setText(QStringLiteral("Ready."));
    // Choosing a level leaves the status line alone; only showing a tab replaces it with that
    // tab's help.
    form->Best1Click();
    EXPECT_EQ(form->Frame.TeLabel2->text(), QStringLiteral("Ready."));
    QTabBar* tabs = form->Frame.TePageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(5).center());
    EXPECT_EQ(form->Frame.TeLabel2->text(), QStringLiteral("Generate Orvane with selected parameters"));
}

TEST_F(BuilderFixture, EnableTooltipsSwitchesEveryTooltip) {
    form->show();
    QWidget* title = form->Options.eBookTitle;
    // Sends the help event a hover would send and reports whether the title's own tooltip came up,
    // then waits up to five seconds for it to hide so the next check starts clean.
    auto tooltipShown = [&] {
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), title->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(title, &event);
        const bool visible = QToolTip::isVisible() && QToolTip::text() == title->toolTip();
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        return visible;
    };
    EXPECT_FALSE(tooltipShown());
    form->Menus.Hints1->trigger();
    EXPECT_TRUE(form->Menus.Hints1->isChecked());
    EXPECT_TRUE(TooltipsEnabled());
    EXPECT_TRUE(tooltipShown());
    form->Menus.Hints1->trigger();
    EXPECT_FALSE(form->Menus.Hints1->isChecked());
    EXPECT_FALSE(TooltipsEnabled());
    EXPECT_FALSE(tooltipShown());
}

TEST_F(BuilderFixture, TooltipTableMatchesTheControls) {
    const std::vector<TooltipEntry>& table = BuilderTooltips();
    std::set<std::string> names;
    for (const TooltipEntry& entry : table) {
        // A control listed twice shows up as a failed insert into the set.
        EXPECT_TRUE(names.insert(entry.Control).second) << "twice: " << entry.Control;
        const QWidget* control = form->findChild<QWidget*>(QString::fromLatin1(entry.Control));
        ASSERT_NE(control, nullptr) << entry.Control;
        // The table's texts use carriage returns as line breaks; the controls show them as
        // newlines.
        const QString expected = FromAnsi(entry.Text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        EXPECT_EQ(control->toolTip(), expected) << entry.Control;
        EXPECT_FALSE(Qt::mightBeRichText(control->toolTip())) << entry.Control;  // "<Home>" shows as typed
        // Every tooltip from the table stays for 10000 ms.
        EXPECT_EQ(control->toolTipDuration(), 10000) << entry.Control;
    }
    // This tooltip is built around the about host token, so it is checked on its own.
    EXPECT_EQ(form->Options.TeMemo1->toolTip(),
              QStringLiteral("About page may be HTML formatted and refer\neBook resources so:\n"
                             "http://%1/any_image.gif")
                  .arg(QString::fromLatin1(AboutHostToken.data(), AboutHostToken.size())));
    EXPECT_EQ(form->Branding.TeCheckBox12->toolTip(),
              QStringLiteral(
                  "Light brander only allows branding of predefined sets of tags \nthat are predefined in Quillbind"));
    // The tooltip background is set application-wide through the tooltip palette.
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0xCE, 0xD3, 0xE7));
}

TEST_F(BuilderFixture, LevelMenuSetsTheButtonCaption) {
    const std::pair<QAction*, const char*> table[] = {
        {form->Compilation.None2, "No compression"},
        {form->Compilation.Fastest2, "Fastest compression"},
        {form->Compilation.Default2, "Default compression"},
        {form->Compilation.Max1, "Best compression"},
    };
    for (const auto& [item, caption] : table) {
        item->trigger();
        EXPECT_EQ(form->Compilation.tefxButton16->text(), QString::fromLatin1(caption));
    }
    // The caption reads "No compression" before the menu opens, so the check after dismissal shows
    // that closing the menu without a choice keeps the level.
    form->Compilation.None2->trigger();
    form->show();
    form->Compilation.tefxButton16->click();
    EXPECT_TRUE(form->Compilation.TePopupMenu1->isVisible());
    form->Compilation.TePopupMenu1->hide();  // dismissed without a choice
    EXPECT_EQ(form->Compilation.tefxButton16->text(), QStringLiteral("No compression"));
    const QStringList items = {form->Compilation.None2->text(), form->Compilation.Fastest2->text(),
                               form->Compilation.Default2->text(), form->Compilation.Max1->text()};
    EXPECT_EQ(items, (QStringList{"None", "Fastest", "Default", "Best"}));
}

TEST_F(BuilderFixture, HelpAndMakerPagesOpenInTheDesktopViewer) {
    form->Menus.CustomItem1->trigger();
    form->Menus.CustomItem2->trigger();
    form->Menus.CustomItem3->trigger();
    form->Image1Click();
    form->Menus.Help1->trigger();
    ASSERT_EQ(desktop.opened.size(), 5u);
    EXPECT_EQ(desktop.opened[0], QUrl(QString::fromLatin1(MakerHomePage)));
    EXPECT_EQ(desktop.opened[1], QUrl(QString::fromLatin1(MakerSupportPage)));
    EXPECT_EQ(desktop.opened[2], QUrl(QString::fromLatin1(MakerContactPage)));
    // The logo opens the same address as the first menu item.
    EXPECT_EQ(desktop.opened[3], desktop.opened[0]);
    const QUrl help = desktop.opened[4];
    EXPECT_TRUE(help.isLocalFile());
    // Help opens as a local file next to the application's executable.
    EXPECT_EQ(help.toLocalFile(), QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("Quillbind.html"));
    EXPECT_EQ(form->Menus.Help1->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(BuilderFixture, AnAddressNothingCanOpenIsReported) {
    // With opening switched off, every address is still recorded, and each one brings its own
    // message.
    desktop.opens = false;
    form->Menus.Help1->trigger();
    form->Menus.CustomItem2->trigger();
    ASSERT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(messages.shown, (QStringList{NoOpenerText(desktop.opened[0]), NoOpenerText(desktop.opened[1])}));
    // The message for a local file names its path, and the one for a web page names the address.
    EXPECT_TRUE(messages.shown[0].contains(desktop.opened[0].toLocalFile())) << messages.shown[0].toStdString();
    EXPECT_TRUE(messages.shown[1].contains(QString::fromLatin1(MakerSupportPage))) << messages.shown[1].toStdString();
    messages.Clear();
}

// The skin's button padding must leave the file dialogs' fixed-size tool buttons room for
// their icons (they shrank to dots).
TEST(Skin, FileDialogToolButtonsHoldTheirIcons) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setStyleSheet(SkinStyleSheet());
    dialog.show();
    const QList<QToolButton*> buttons = dialog.findChildren<QToolButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (const QToolButton* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        // A size hint larger than the button's fixed size would mean the icon no longer fits.
        EXPECT_LE(button->sizeHint().width(), button->width());
        EXPECT_LE(button->sizeHint().height(), button->height());
    }
}

TEST_F(BuilderFixture, AboutShowsWithoutCountdownEveryTime) {
    for (int round = 0; round < 2; ++round) {
        QString seen;
        bool modal = false;
        // The single shot runs inside the modal loop that the trigger starts, reads the box while
        // it is shown and closes it with Escape, which lets trigger return.
        QTimer::singleShot(0, [&] {
            seen = about->Label1->text();
            modal = about->isVisible() && QApplication::activeModalWidget() == about.get();
            // Opened from the menu, the box shows the close text straight away instead of counting
            // down.
            EXPECT_FALSE(about->Timer1->isActive());  // no countdown
            QTest::keyClick(about.get(), Qt::Key_Escape);
        });
        form->Menus.About1->trigger();
        EXPECT_EQ(seen, QStringLiteral("Press ESC to close")) << round;
        EXPECT_TRUE(modal) << round;
        EXPECT_FALSE(about->Timer1->isActive());
        EXPECT_FALSE(about->isVisible());
    }
}

TEST_F(BuilderFixture, CloseEndsTheWindow) {
    form->show();
    ASSERT_TRUE(form->isVisible());
    form->Menus.Close1->trigger();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(BuilderFixture, LabelledControlsCarryTheirLabelsName) {
    const std::pair<QWidget*, const char*> table[] = {
        {form->Options.eBookTitle, "eBook Title"},         {form->Options.xwsize, "Size:"},
        {form->Security.TeLabeledEdit1, "User name/ID"},   {form->Security.TeLabeledEdit2, "Password/serial"},
        {form->Bookmarks.TeLabeledEdit3, "Bookmark name"}, {form->Bookmarks.TeComboBox1, "Page name"},
        {form->Branding.TeLabeledEdit4, "eBook number"},   {form->Branding.TeListBox4, "eBook number list"},
        {form->Branding.TeLabeledEdit5, "Customize tags"}, {form->Branding.TeLabeledEdit6, "Branding Password"},
    };
    // Each labelled control carries its label's text as its accessible name.
    for (const auto& [control, name] : table) EXPECT_EQ(control->accessibleName(), QString::fromLatin1(name));
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->buddy() == nullptr) continue;
        // Every label with a buddy gives it its text, with mnemonic ampersands removed and spaces
        // trimmed, as the buddy's accessible name.
        EXPECT_EQ(label->buddy()->accessibleName(), label->text().remove('&').trimmed());
    }
}

}  // namespace
}  // namespace quill::builder
