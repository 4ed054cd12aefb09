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

namespace quill {

namespace {

bool Decodes(std::string_view bytes, const char* format) {
    return !QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), format).isNull();
}

std::size_t Slot(int slot) { return static_cast<std::size_t>(slot); }

}  // namespace

bool IsValidIconFile(std::string_view bytes) { return IsIconFileHead(bytes) && Decodes(bytes, "ICO"); }

TPictureChecks WindowPictureChecks() {
    TPictureChecks checks;
    checks.Bitmap = [](std::string_view bytes) { return Decodes(bytes, "BMP"); };
    checks.Icon = IsValidIconFile;
    return checks;
}

TBuilderState TBuilderForm::ReadWindowState() const {
    TBuilderState state;
    state.StartPage = ToAnsi(TeLabel1->text());
    state.Pages = ItemsOf(TeListBox1);
    state.Root = ToAnsi(Label2->text());
    state.ListedSize = ListedSize;
    state.Users = UserItems();
    state.Bookmarks = BookmarkItems();
    state.About = AboutText();
    state.Title = ToAnsi(eBookTitle->text());
    state.BrandID = ToAnsi(TeLabeledEdit4->text());
    state.Maximized = TeCheckBox1->isChecked();
    state.Width = ToAnsi(xwsize->text());
    state.Height = ToAnsi(ywsize->text());
    state.Context = TeCheckBox3->isChecked();
    state.Resizable = TeCheckBox2->isChecked();
    for (int slot = 0; slot < ToolSlots; ++slot)
        state.Toolbar[Slot(slot)] = {ToolCaption(slot), ToolShown(slot), ToolGlyph(slot)};
    state.Icon = EbookIcon();
    state.Light = TeCheckBox12->isChecked();
    state.Numbers = NumberItems();
    state.Tags = TagItems();
    state.ToolPassword = ToAnsi(TeLabeledEdit6->text());
    state.LevelCaption = ToAnsi(tefxButton16->text());
    return state;
}

void TBuilderForm::ApplyWindowState(const TBuilderState& state) {
    const TBuilderState previous = ReadWindowState();
    const std::vector<std::string> previousPaths = FilePaths;
    try {
        ShowWindowState(state);
    } catch (...) {
        ShowWindowState(previous);
        FilePaths = previousPaths;
        throw;
    }
}

// In the order a project is loaded: start, files, total, root, lists, options, toolbar, icon,
// branding, level.
void TBuilderForm::ShowWindowState(const TBuilderState& state) {
    TeLabel1->setText(FromAnsi(state.StartPage));
    TeListBox1->clear();
    TeComboBox1->clear();  // the typed text stays
    for (const std::string& page : state.Pages) {
        TeListBox1->addItem(FromAnsi(page));
        TeComboBox1->addItem(FromAnsi(page));
    }
    FilePaths = FullPagePaths(state);
    ListedSize = state.ListedSize;
    Label7->setText(FromAnsi(TotalSizeText(ListedSize)));
    Label2->setText(FromAnsi(state.Root));
    SetUserItems(state.Users);
    SetBookmarkItems(state.Bookmarks);
    SetAboutText(state.About);
    eBookTitle->setText(FromAnsi(state.Title));
    TeLabeledEdit4->setText(FromAnsi(state.BrandID));
    TeCheckBox1->setChecked(state.Maximized);
    TeCheckBox1Click();
    xwsize->setText(FromAnsi(state.Width));
    ywsize->setText(FromAnsi(state.Height));
    TeCheckBox3->setChecked(state.Context);
    TeCheckBox2->setChecked(state.Resizable);
    for (int slot = 0; slot < ToolSlots; ++slot) SetToolCaption(slot, state.Toolbar[Slot(slot)].Caption);
    for (int slot = 0; slot < ToolSlots; ++slot) {
        SetToolShown(slot, state.Toolbar[Slot(slot)].Enabled);
        SetToolGlyph(slot, state.Toolbar[Slot(slot)].Glyph);
    }
    SetEbookIcon(state.Icon);
    TeCheckBox12->setChecked(state.Light);
    SetNumberItems(state.Numbers);
    SetTagItems(state.Tags);
    TeLabeledEdit6->setText(FromAnsi(state.ToolPassword));
    tefxButton16->setText(FromAnsi(state.LevelCaption));
}

}  // namespace quill
