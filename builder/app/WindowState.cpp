/*
 * Copies the builder window's controls into a BuilderState and writes such a state back into them,
 * and supplies picture checks that decode bytes with Qt's image readers. ApplyWindowState
 * snapshots the current state and FilePaths before changing anything, so a throw part-way through
 * ShowWindowState puts both back and rethrows. ShowWindowState sets the controls one after
 * another, and FilePaths and the total-size label are derived from the state rather than read from
 * the controls.
 */
#include "builder/app/BuilderForm.h"

#include "builder/app/ListBoxItems.h"
#include "builder/app/WindowState.h"
#include "builder/core/IconFile.h"
#include "builder/core/PageList.h"
#include "platform/AnsiCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quill::builder {

namespace {

// A picture counts only when Qt's reader for the named format yields a non-null image, which is
// what the window's controls will display.
bool Decodes(std::string_view bytes, const char* format) {
    return !QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), format).isNull();
}

// Slot indices run from 0 to ToolSlots - 1, so the cast never meets a negative value.
std::size_t Slot(int slot) { return static_cast<std::size_t>(slot); }

}  // namespace

// The cheap head check runs first, and the full decode only when it passes.
bool IsValidIconFile(std::string_view bytes) { return IsIconFileHead(bytes) && Decodes(bytes, "ICO"); }

PictureChecks WindowPictureChecks() {
    PictureChecks checks;
    checks.Bitmap = [](std::string_view bytes) { return Decodes(bytes, "BMP"); };
    checks.Icon = IsValidIconFile;
    return checks;
}

BuilderState TBuilderForm::ReadWindowState() const {
    BuilderState state;
    state.StartPage = ToAnsi(Files.TeLabel1->text());
    state.Pages = ItemsOf(Files.TeListBox1);
    state.Root = ToAnsi(Files.Label2->text());
    state.ListedSize = ListedSize;
    state.Users = UserItems();
    state.Bookmarks = BookmarkItems();
    state.About = AboutText();
    state.Title = ToAnsi(Options.eBookTitle->text());
    state.BrandID = ToAnsi(Branding.TeLabeledEdit4->text());
    state.Maximized = Options.TeCheckBox1->isChecked();
    state.Width = ToAnsi(Options.xwsize->text());
    state.Height = ToAnsi(Options.ywsize->text());
    state.Context = Options.TeCheckBox3->isChecked();
    state.Resizable = Options.TeCheckBox2->isChecked();
    for (int slot = 0; slot < ToolSlots; ++slot)
        state.Toolbar[Slot(slot)] = {ToolCaption(slot), ToolShown(slot), ToolGlyph(slot)};
    state.Icon = EbookIcon();
    state.Light = Branding.TeCheckBox12->isChecked();
    state.Numbers = NumberItems();
    state.Tags = TagItems();
    state.ToolPassword = ToAnsi(Branding.TeLabeledEdit6->text());
    state.LevelCaption = ToAnsi(Compilation.tefxButton16->text());
    return state;
}

void TBuilderForm::ApplyWindowState(const BuilderState& state) {
    // Both snapshots are taken before any control changes, so they describe the window as it was.
    const BuilderState previous = ReadWindowState();
    const std::vector<std::string> previousPaths = FilePaths;
    try {
        ShowWindowState(state);
    } catch (...) {
        // The snapshot is shown again and the original exception is rethrown to the caller.
        ShowWindowState(previous);
        FilePaths = previousPaths;
        throw;
    }
}

// In the order a project is loaded: start, files, total, root, lists, options, toolbar, icon,
// branding, level.
void TBuilderForm::ShowWindowState(const BuilderState& state) {
    Files.TeLabel1->setText(FromAnsi(state.StartPage));
    Files.TeListBox1->clear();
    Bookmarks.TeComboBox1->clear();  // the typed text stays
    for (const std::string& page : state.Pages) {
        Files.TeListBox1->addItem(FromAnsi(page));
        Bookmarks.TeComboBox1->addItem(FromAnsi(page));
    }
    // Computed from the state itself, not from the list box just filled.
    FilePaths = FullPagePaths(state);
    ListedSize = state.ListedSize;
    Files.Label7->setText(FromAnsi(TotalSizeText(ListedSize)));
    Files.Label2->setText(FromAnsi(state.Root));
    SetUserItems(state.Users);
    SetBookmarkItems(state.Bookmarks);
    SetAboutText(state.About);
    Options.eBookTitle->setText(FromAnsi(state.Title));
    Branding.TeLabeledEdit4->setText(FromAnsi(state.BrandID));
    Options.TeCheckBox1->setChecked(state.Maximized);
    // QCheckBox::setChecked does not emit clicked, so the click handler is run by hand to update
    // the controls that depend on this box.
    TeCheckBox1Click();
    Options.xwsize->setText(FromAnsi(state.Width));
    Options.ywsize->setText(FromAnsi(state.Height));
    Options.TeCheckBox3->setChecked(state.Context);
    Options.TeCheckBox2->setChecked(state.Resizable);
    // Every caption is set before any slot's shown flag or glyph.
    for (int slot = 0; slot < ToolSlots; ++slot) SetToolCaption(slot, state.Toolbar[Slot(slot)].Caption);
    for (int slot = 0; slot < ToolSlots; ++slot) {
        SetToolShown(slot, state.Toolbar[Slot(slot)].Enabled);
        SetToolGlyph(slot, state.Toolbar[Slot(slot)].Glyph);
    }
    SetEbookIcon(state.Icon);
    Branding.TeCheckBox12->setChecked(state.Light);
    SetNumberItems(state.Numbers);
    SetTagItems(state.Tags);
    Branding.TeLabeledEdit6->setText(FromAnsi(state.ToolPassword));
    Compilation.tefxButton16->setText(FromAnsi(state.LevelCaption));
}

}  // namespace quill::builder
