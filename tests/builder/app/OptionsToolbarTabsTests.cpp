/*
 * Exercises the builder form's Options and Toolbar tabs through their widgets and accessors: the
 * state of a new window, how each toolbar row's check box, caption edit and preview button drive
 * one toolbar slot, how glyph and icon files are checked on load, how the maximized box reaches
 * the size edits, how the about text's line ends are written, and how settings edits handle pasted
 * text. The Rows table ties each row's widget object names to its slot, and the fixture's helpers
 * find those widgets by name. File dialogs are scripted: an answer queued with Offer is consumed
 * by the next dialog, and a click with no answer queued acts as a cancel.
 */
#include "TabsTestSupport.h"

#include "builder/app/Pictures.h"
#include "builder/core/ProjectFile.h"
#include "builder/core/SettingsWriter.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <array>

namespace quill::builder {
namespace {

using test::TabsFixture;
using namespace std::string_literals;

// Turns Qt bytes into a std::string so they can be compared with the strings that ToolGlyph and
// EbookIcon return.
std::string Bytes(const QByteArray& bytes) { return bytes.toStdString(); }

// The toolbar rows top to bottom, with their slot in ToolButtons order.
struct ToolRowNames {
    // Object name of the row's check box; the same names appear as members of form->Toolbar.
    const char* Check;
    const char* Button;
    const char* Edit;
    const char* Caption;
    // Index of the row in ToolButtons and ToolChecks, and the argument the slot accessors take.
    int Slot;
};
// The rows are listed top to bottom, but the top row (Start) holds slot 7, so every later entry
// Rows[i] holds slot i - 1. For example, Rows[3] is Refresh in slot 2 and Rows[5] is Print in slot
// 4.
const std::array<ToolRowNames, 8> Rows = {{
    {"TeCheckBox4", "tbRegister", "ebRegister", "Start", 7},
    {"TeCheckBox5", "tbBack", "ebBack", "Back", 0},
    {"TeCheckBox6", "tbForward", "ebForward", "Next", 1},
    {"TeCheckBox7", "tbRefresh", "ebRefresh", "Refresh", 2},
    {"TeCheckBox8", "tbStop", "ebStop", "Stop", 3},
    {"TeCheckBox9", "tbPrint", "ebPrint", "Print", 4},
    {"TeCheckBox10", "tbSearch", "ebSearch", "Search", 5},
    {"TeCheckBox11", "tbAbout", "ebAbout", "About", 6},
}};

class OptionsToolbar : public TabsFixture {
protected:
    // findChild returns null when no child has that name, so StartState asserts all three lookups
    // before the other tests dereference them.
    QCheckBox* Check(const ToolRowNames& row) const { return form->findChild<QCheckBox*>(row.Check); }
    GlyphButton* Button(const ToolRowNames& row) const { return form->findChild<GlyphButton*>(row.Button); }
    QLineEdit* Edit(const ToolRowNames& row) const { return form->findChild<QLineEdit*>(row.Edit); }
};

// A new window has an empty title and about text, an 800 x 600 size that can be edited, the three
// option boxes unticked, and the bundled ebook.ico as its icon. Each toolbar row starts ticked and
// enabled, shows its caption in both the edit and the button, and uses the default glyph for its
// button name.
TEST_F(OptionsToolbar, StartState) {
    EXPECT_TRUE(form->Options.eBookTitle->text().isEmpty());
    EXPECT_EQ(form->AboutText(), "");
    EXPECT_EQ(form->Options.xwsize->text(), QStringLiteral("800"));
    EXPECT_EQ(form->Options.ywsize->text(), QStringLiteral("600"));
    EXPECT_TRUE(form->Options.xwsize->isEnabled());
    EXPECT_TRUE(form->Options.ywsize->isEnabled());
    for (QCheckBox* box : {form->Options.TeCheckBox1, form->Options.TeCheckBox2, form->Options.TeCheckBox3})
        EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(form->EbookIcon() == Bytes(PictureBytes(QStringLiteral("ebook.ico"))));

    for (const ToolRowNames& row : Rows) {
        SCOPED_TRACE(row.Button);
        ASSERT_NE(Check(row), nullptr);
        ASSERT_NE(Button(row), nullptr);
        ASSERT_NE(Edit(row), nullptr);
        // The slot must index the same widget in both lists, so a row's slot and its object names
        // cannot drift apart.
        EXPECT_EQ(form->ToolButtons()[static_cast<std::size_t>(row.Slot)], Button(row));
        EXPECT_EQ(form->ToolChecks()[static_cast<std::size_t>(row.Slot)], Check(row));
        EXPECT_TRUE(Check(row)->isChecked());
        EXPECT_TRUE(Button(row)->isEnabled());
        EXPECT_TRUE(form->ToolShown(row.Slot));
        EXPECT_EQ(Edit(row)->text(), QString::fromLatin1(row.Caption));
        EXPECT_EQ(Button(row)->text(), QString::fromLatin1(row.Caption));
        EXPECT_EQ(form->ToolCaption(row.Slot), row.Caption);
        EXPECT_TRUE(form->ToolGlyph(row.Slot) == Bytes(DefaultGlyph(row.Button)));
    }
}

TEST_F(OptionsToolbar, CheckBoxTogglesItsButtonAndKeepsCaptionAndGlyph) {
    for (const ToolRowNames& row : Rows) {
        SCOPED_TRACE(row.Button);
        // The caption is given a value that differs per row, so the check after re-ticking shows
        // that toggling kept the typed caption rather than restoring a default.
        Edit(row)->setText(QStringLiteral("Go %1").arg(row.Slot));
        const std::string glyph = form->ToolGlyph(row.Slot);
        // The first click unticks the box, which disables the button and hides the slot. The
        // second click ticks it again.
        Check(row)->click();
        EXPECT_FALSE(Button(row)->isEnabled());
        EXPECT_FALSE(form->ToolShown(row.Slot));
        Check(row)->click();
        EXPECT_TRUE(Button(row)->isEnabled());
        EXPECT_EQ(Button(row)->text(), QStringLiteral("Go %1").arg(row.Slot));
        EXPECT_TRUE(form->ToolGlyph(row.Slot) == glyph);
    }
    // Only the clicked row changes.
    Check(Rows[2])->click();
    for (const ToolRowNames& row : Rows) EXPECT_EQ(Button(row)->isEnabled(), row.Slot != Rows[2].Slot) << row.Button;
}

TEST_F(OptionsToolbar, CaptionEditGivesTheButtonsCaption) {
    const ToolRowNames& row = Rows[3];
    // Typing in the edit reaches the button straight away; no separate apply step is needed.
    Edit(row)->setText(QStringLiteral("Reload"));
    EXPECT_EQ(Button(row)->text(), QStringLiteral("Reload"));
    Edit(row)->clear();
    // An empty caption is kept as empty and is not replaced with the default "Refresh".
    EXPECT_TRUE(Button(row)->text().isEmpty());
    EXPECT_EQ(form->ToolCaption(row.Slot), "");
    // The literal is split after \xA4 because a hex escape would otherwise go on to consume the
    // hex digits "de". SetToolCaption takes UTF-8, and it reaches both the edit and the button as
    // a single character.
    form->SetToolCaption(row.Slot, "Neu l\xC3\xA4" "den");
    EXPECT_EQ(Edit(row)->text(), QStringLiteral("Neu l\u00E4den"));
    EXPECT_EQ(Button(row)->text(), QStringLiteral("Neu l\u00E4den"));
}

TEST_F(OptionsToolbar, PreviewButtonLoadsTheGlyphFileByteForByte) {
    const ToolRowNames& row = Rows[1];  // Back
    // The bytes appended after a valid BMP show that the file is stored exactly as read, not
    // re-encoded from the decoded image.
    const std::string glyph = test::PictureFile("BMP", 25, qRgb(10, 200, 30)) + "trailing bytes";
    Offer("back.bmp", glyph);
    Button(row)->click();
    // Exactly one Open dialog is requested, with the "Description|*.ext" filter form that the
    // dialog seam expects.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(dialogs.requests[0].title, QStringLiteral("Open tool button"));
    EXPECT_EQ(dialogs.requests[0].filter, QStringLiteral("Bitmap Glyph|*.bmp"));
    EXPECT_TRUE(form->ToolGlyph(row.Slot) == glyph);
    EXPECT_TRUE(form->Toolbar.tbBack->Glyph() == QByteArray::fromStdString(glyph));
    // Loading one slot's glyph must leave the other seven slots at their defaults.
    for (const ToolRowNames& other : Rows) {
        if (other.Slot == row.Slot) continue;
        EXPECT_TRUE(form->ToolGlyph(other.Slot) == Bytes(DefaultGlyph(other.Button)));
    }

    // Cancelling changes nothing.
    Button(row)->click();
    EXPECT_EQ(dialogs.requests.size(), 2u);
    EXPECT_TRUE(form->ToolGlyph(row.Slot) == glyph);
}

TEST_F(OptionsToolbar, DisabledPreviewButtonIgnoresClicks) {
    const ToolRowNames& row = Rows[0];  // Home
    // Unticking the row disables its button, so the click that follows must not even open the
    // dialog; the answer queued by Offer stays unused.
    Check(row)->click();
    Offer("home.bmp", test::PictureFile("BMP", 25, qRgb(1, 2, 3)));
    Button(row)->click();
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_TRUE(form->ToolGlyph(row.Slot) == Bytes(DefaultGlyph(row.Button)));
}

TEST_F(OptionsToolbar, BadGlyphLeavesTheOldOne) {
    const ToolRowNames& row = Rows[5];  // Print
    // Every file has a .bmp name, so only its content can lead to rejection: a PNG, an ICO, text
    // that starts like a bitmap, and an empty file.
    const std::pair<const char*, std::string> files[] = {
        {"png.bmp", test::PictureFile("PNG", 25, qRgb(9, 9, 9))},
        {"icon.bmp", test::PictureFile("ICO", 16, qRgb(9, 9, 9))},
        {"garbage.bmp", "BM this is no bitmap"},
        {"empty.bmp", ""},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        Offer(name, bytes);
        Button(row)->click();
        // Each rejection shows exactly one message; TakeMessages also clears the list so the next
        // case starts from none.
        EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("Bitmap image is not valid")});
        EXPECT_TRUE(form->ToolGlyph(row.Slot) == Bytes(DefaultGlyph(row.Button)));
    }
    // The path is queued without writing the file, so loading fails to open it; only the number of
    // messages is checked, not their text.
    dialogs.answers.push_back(QString::fromStdString(dir / "missing.bmp"));
    Button(row)->click();
    EXPECT_EQ(TakeMessages().size(), 1);
    EXPECT_TRUE(form->ToolGlyph(row.Slot) == Bytes(DefaultGlyph(row.Button)));
}

TEST_F(OptionsToolbar, SlotAccessorsSetCheckButtonAndGlyphTogether) {
    // SetToolShown updates the tick and the button's enabled state together, exactly as a click on
    // the box does.
    form->SetToolShown(3, false);  // Stop
    EXPECT_FALSE(form->Toolbar.TeCheckBox8->isChecked());
    EXPECT_FALSE(form->Toolbar.tbStop->isEnabled());
    form->SetToolShown(3, true);
    EXPECT_TRUE(form->Toolbar.TeCheckBox8->isChecked());
    EXPECT_TRUE(form->Toolbar.tbStop->isEnabled());

    const std::string glyph = test::PictureFile("BMP", 20, qRgb(200, 0, 0));
    form->SetToolGlyph(3, glyph);
    EXPECT_TRUE(form->ToolGlyph(3) == glyph);
    // A bad value throws and leaves the glyph set just before it in place.
    EXPECT_THROW(form->SetToolGlyph(3, "not a bitmap"), std::runtime_error);
    EXPECT_TRUE(form->ToolGlyph(3) == glyph);
    // Unlike content that is not a bitmap, an empty string is accepted and clears both the stored
    // glyph and the button's icon.
    form->SetToolGlyph(3, "");  // an empty value gives an empty glyph
    EXPECT_TRUE(form->ToolGlyph(3).empty());
    EXPECT_TRUE(form->Toolbar.tbStop->icon().isNull());
    // There are eight slots, 0 to 7, so slot 8 is out of range.
    EXPECT_THROW(form->ToolGlyph(8), std::out_of_range);
}

TEST_F(OptionsToolbar, LoadIconAcceptsOnlyAnIcon) {
    const std::string valid = test::PictureFile("ICO", 32, qRgb(0, 90, 200));
    std::string cursor = valid;
    // Changing only the third byte turns the icon into a cursor image, which the loader must
    // refuse even though the rest is identical.
    cursor[2] = 2;  // the same image as a cursor
    struct Case {
        const char* File;
        std::string Bytes;
        bool Accepted;
    };
    const std::vector<Case> cases = {
        {"book.ico", valid, true},
        {"bitmap.ico", test::PictureFile("BMP", 32, qRgb(1, 1, 1)), false},
        {"png.ico", test::PictureFile("PNG", 32, qRgb(1, 1, 1)), false},
        {"garbage.ico", "\0\0\1\0\1\0 garbage after a valid head, and more of it"s, false},
        {"cursor.ico", cursor, false},
        {"empty.ico", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        // Taken fresh in each case, so a rejected file is compared against the icon most recently
        // accepted. Because the first case is the valid icon, every later rejection compares
        // against valid.
        const std::string before = form->EbookIcon();
        Offer(c.File, c.Bytes);
        form->Options.teButton3->click();
        EXPECT_EQ(dialogs.requests.back().title, QStringLiteral("Open icon"));
        EXPECT_EQ(dialogs.requests.back().filter, QStringLiteral("Icon files|*.ico"));
        EXPECT_EQ(dialogs.requests.back().kind, FileDialogRequest::Kind::Open);
        if (c.Accepted) {
            EXPECT_TRUE(TakeMessages().isEmpty());
            EXPECT_TRUE(form->EbookIcon() == c.Bytes);
        } else {
            EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("Icon image is not valid")});
            EXPECT_TRUE(form->EbookIcon() == before);
        }
    }
    // Nothing is queued, so this click is a cancel and the valid icon stays.
    form->Options.teButton3->click();  // cancelled
    EXPECT_TRUE(form->EbookIcon() == valid);
    // The setter applies the same check as the dialog path and throws instead of showing a
    // message.
    EXPECT_THROW(form->SetEbookIcon(cursor), std::runtime_error);
    EXPECT_TRUE(form->EbookIcon() == valid);
}

TEST_F(OptionsToolbar, MaximizedByHandLeavesTheSizeEditsUntilTheLoaderRuns) {
    const auto sizeEnabled = [&] {
        EXPECT_EQ(form->Options.xwsize->isEnabled(), form->Options.ywsize->isEnabled());
        return form->Options.xwsize->isEnabled();
    };
    // A click only changes the tick. The size edits follow the box only when the handler
    // TeCheckBox1Click runs, which also happens when a project is loaded.
    form->Options.TeCheckBox1->click();
    EXPECT_TRUE(form->Options.TeCheckBox1->isChecked());
    EXPECT_TRUE(sizeEnabled());
    form->TeCheckBox1Click();
    EXPECT_FALSE(sizeEnabled());
    form->Options.TeCheckBox1->click();  // unticked by hand: still disabled
    EXPECT_FALSE(form->Options.TeCheckBox1->isChecked());
    EXPECT_FALSE(sizeEnabled());
    // The handler enables the edits when the box is unticked, and the 800 x 600 typed before are
    // still there.
    form->TeCheckBox1Click();
    EXPECT_TRUE(sizeEnabled());
    EXPECT_EQ(form->Options.xwsize->text(), QStringLiteral("800"));
    EXPECT_EQ(form->Options.ywsize->text(), QStringLiteral("600"));
}

TEST_F(OptionsToolbar, AboutTextHasCrLfLineEnds) {
    struct Case {
        std::string Set;
        std::string Read;
    };
    // Each case is a value to set and the value read back. LF, CR and CRLF all come back as CRLF;
    // already-CRLF text, markup and non-ASCII UTF-8 are left unchanged; and empty gives empty.
    const std::vector<Case> cases = {
        {"one line", "one line"},
        {"a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd"},
        {"<p>x</p>\r\n", "<p>x</p>\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"caf\xC3\xA9\xC2\xA0" "bar", "caf\xC3\xA9\xC2\xA0" "bar"},  // the no-break space stays
        {"", ""},
    };
    for (const Case& c : cases) {
        form->SetAboutText(c.Set);
        EXPECT_EQ(form->AboutText(), c.Read);
    }
    // Text typed into the widget is read with the same CRLF rule as text set through SetAboutText.
    form->Options.TeMemo1->setPlainText(QStringLiteral("typed\nby hand"));
    EXPECT_EQ(form->AboutText(), "typed\r\nby hand");
}

// Shift+Enter breaks a line inside a paragraph; the project and "config.ini" still get CR LF.
TEST_F(OptionsToolbar, ALineBrokenWithShiftEnterIsWrittenAsCrLf) {
    form->Options.TeMemo1->clear();
    form->Options.TeMemo1->setFocus();
    QTest::keyClicks(form->Options.TeMemo1, QStringLiteral("one"));
    // Shift+Return puts a line separator inside the paragraph, whereas a plain Return starts a new
    // paragraph; the assert below confirms that the separator really is in the document.
    QTest::keyClick(form->Options.TeMemo1, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(form->Options.TeMemo1, QStringLiteral("two"));
    QTest::keyClick(form->Options.TeMemo1, Qt::Key_Return);
    QTest::keyClicks(form->Options.TeMemo1, QStringLiteral("three"));
    ASSERT_TRUE(form->Options.TeMemo1->document()->toRawText().contains(QChar(QChar::LineSeparator)));

    // Both kinds of break come out as CRLF in AboutText, in the project text, and in the ebook's
    // settings.
    EXPECT_EQ(form->AboutText(), "one\r\ntwo\r\nthree");
    const BuilderState state = form->ReadWindowState();
    EXPECT_EQ(MemIniFile::Parse(ProjectText(state)).ReadBytes("params", "about"), "one\r\ntwo\r\nthree");
    MemIniFile settings;
    WriteEbookSettings(state, settings);
    EXPECT_EQ(settings.ReadBytes("params", "about"), "one\r\ntwo\r\nthree");
}

// Every edit whose text becomes a settings value refuses pasted line breaks and NULs.
TEST_F(OptionsToolbar, SettingsEditsRefusePastedLineBreaks) {
    // The line edits whose text ends up as a settings value, including the combo box's own editor;
    // the eight caption edits are added below.
    std::vector<QLineEdit*> edits = {form->Options.eBookTitle,      form->Options.xwsize,
                                     form->Options.ywsize,          form->Security.TeLabeledEdit1,
                                     form->Security.TeLabeledEdit2, form->Bookmarks.TeLabeledEdit3,
                                     form->Branding.TeLabeledEdit4, form->Branding.TeLabeledEdit5,
                                     form->Branding.TeLabeledEdit6, form->Bookmarks.TeComboBox1->lineEdit()};
    for (const ToolRowNames& row : Rows) edits.push_back(Edit(row));
    for (QLineEdit* edit : edits) {
        SCOPED_TRACE(edit->objectName().toStdString());
        // A line feed, a carriage return and a NUL. Pasting any of them over a full selection must
        // leave the text as it was.
        for (const QString& refused : {QStringLiteral("a\nb"), QStringLiteral("a\r"), QStringLiteral("a") + QChar(0)}) {
            edit->setText(QStringLiteral("kept"));
            edit->selectAll();
            QApplication::clipboard()->setText(refused);
            edit->paste();
            EXPECT_EQ(edit->text(), QStringLiteral("kept"));
        }
        // A paste with no break characters still replaces the selection, which shows the refusal
        // only applies to those characters.
        edit->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("one line"));
        edit->paste();
        EXPECT_EQ(edit->text(), QStringLiteral("one line"));
    }
}

}  // namespace
}  // namespace quill::builder
