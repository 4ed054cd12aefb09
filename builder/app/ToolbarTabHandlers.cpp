/*
 * Binds the Toolbar tab's rows to the form's toolbar settings; each row has a slot number, a check
 * box, a caption edit and a preview GlyphButton. The preview button holds the state: its enabled
 * flag says whether the tool is shown, and its glyph holds the bitmap bytes. The check box and
 * edit drive it through the click and change handlers. Slot lookups go through ToolRow, which
 * throws for a slot with no row that has a button.
 */
#include "builder/app/BuilderForm.h"

#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"

#include <QCheckBox>
#include <QLineEdit>

#include <array>
#include <stdexcept>
#include <string>

namespace quill::builder {

namespace {

// A row's preview button is enabled exactly when its check box is ticked; caption and glyph stay.
void FollowCheck(QWidget* form, const QCheckBox* check, GlyphButton* button) {
    Guarded(form, [&] { button->setEnabled(check->isChecked()); });
}

// A row's preview button shows its edit's whole text as its caption.
void FollowEdit(QWidget* form, const QLineEdit* edit, GlyphButton* button) {
    Guarded(form, [&] { button->setText(edit->text()); });
}

}  // namespace

// The first row with this slot and a button wins; a row without a button never matches.
const ToolbarRow& TBuilderForm::ToolRow(int slot) const {
    for (const ToolbarRow& row : Toolbar.Rows)
        if (row.Slot == slot && row.Button != nullptr) return row;
    throw std::out_of_range("No toolbar slot " + std::to_string(slot));
}

std::array<GlyphButton*, ToolSlots> TBuilderForm::ToolButtons() const {
    std::array<GlyphButton*, ToolSlots> buttons{};
    // Each Slot must be below ToolSlots, since it indexes the array; slots with no row stay null.
    for (const ToolbarRow& row : Toolbar.Rows) buttons[static_cast<std::size_t>(row.Slot)] = row.Button;
    return buttons;
}

std::array<QCheckBox*, ToolSlots> TBuilderForm::ToolChecks() const {
    std::array<QCheckBox*, ToolSlots> checks{};
    for (const ToolbarRow& row : Toolbar.Rows) checks[static_cast<std::size_t>(row.Slot)] = row.Check;
    return checks;
}

// The button's enabled flag, not the check box, is what counts as shown.
bool TBuilderForm::ToolShown(int slot) const { return ToolRow(slot).Button->isEnabled(); }

void TBuilderForm::SetToolShown(int slot, bool shown) {
    const ToolbarRow& row = ToolRow(slot);
    // Button and check box are set together, so the row shows one state.
    row.Button->setEnabled(shown);
    row.Check->setChecked(shown);
}

std::string TBuilderForm::ToolCaption(int slot) const { return ToAnsi(ToolRow(slot).Edit->text()); }

void TBuilderForm::SetToolCaption(int slot, std::string_view caption) {
    ToolRow(slot).Edit->setText(FromAnsi(caption));  // the edit's change handler sets the button's caption
}

std::string TBuilderForm::ToolGlyph(int slot) const {
    const QByteArray& bytes = ToolRow(slot).Button->Glyph();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TBuilderForm::SetToolGlyph(int slot, std::string_view bmpBytes) {
    GlyphButton* button = ToolRow(slot).Button;
    // Empty bytes clear the glyph rather than set an empty picture.
    if (bmpBytes.empty())
        button->ClearGlyph();
    else
        button->SetGlyph(QByteArray(bmpBytes.data(), static_cast<qsizetype>(bmpBytes.size())));
}

void TBuilderForm::LoadToolGlyph(GlyphButton* button) {
    // A disabled button, whose tool is hidden, ignores the choice, and a cancelled dialog also
    // changes nothing.
    if (button == nullptr || !button->isEnabled()) return;
    const auto bytes = ReadChosenFile(QStringLiteral("Open tool button"), QStringLiteral("Bitmap Glyph|*.bmp"));
    if (!bytes) return;
    // An empty file is refused with an error rather than clearing the glyph.
    if (bytes->empty()) throw std::runtime_error("Bitmap image is not valid");
    button->SetGlyph(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
}

void TBuilderForm::TbBackClick() {
    // Any preview button may be wired here, and sender tells which one was clicked. A sender that
    // is not a GlyphButton gives nullptr, which LoadToolGlyph ignores.
    Guarded(this, [&] { LoadToolGlyph(qobject_cast<GlyphButton*>(sender())); });
}

// Each row pairs a numbered check box with its slot's preview button.
void TBuilderForm::cbRegisterClick() { FollowCheck(this, Toolbar.TeCheckBox4, Toolbar.tbRegister); }
void TBuilderForm::cbBackClick() { FollowCheck(this, Toolbar.TeCheckBox5, Toolbar.tbBack); }
void TBuilderForm::cbForwardClick() { FollowCheck(this, Toolbar.TeCheckBox6, Toolbar.tbForward); }
void TBuilderForm::cbRefreshClick() { FollowCheck(this, Toolbar.TeCheckBox7, Toolbar.tbRefresh); }
void TBuilderForm::cbStopClick() { FollowCheck(this, Toolbar.TeCheckBox8, Toolbar.tbStop); }
void TBuilderForm::cbPrintClick() { FollowCheck(this, Toolbar.TeCheckBox9, Toolbar.tbPrint); }
void TBuilderForm::cbSearchClick() { FollowCheck(this, Toolbar.TeCheckBox10, Toolbar.tbSearch); }
void TBuilderForm::cbAboutClick() { FollowCheck(this, Toolbar.TeCheckBox11, Toolbar.tbAbout); }

void TBuilderForm::ebRegisterChange() { FollowEdit(this, Toolbar.ebRegister, Toolbar.tbRegister); }
void TBuilderForm::ebBackChange() { FollowEdit(this, Toolbar.ebBack, Toolbar.tbBack); }
void TBuilderForm::ebForwardChange() { FollowEdit(this, Toolbar.ebForward, Toolbar.tbForward); }
void TBuilderForm::ebRefreshChange() { FollowEdit(this, Toolbar.ebRefresh, Toolbar.tbRefresh); }
void TBuilderForm::ebStopChange() { FollowEdit(this, Toolbar.ebStop, Toolbar.tbStop); }
void TBuilderForm::ebPrintChange() { FollowEdit(this, Toolbar.ebPrint, Toolbar.tbPrint); }
void TBuilderForm::ebSearchChange() { FollowEdit(this, Toolbar.ebSearch, Toolbar.tbSearch); }
void TBuilderForm::ebAboutChange() { FollowEdit(this, Toolbar.ebAbout, Toolbar.tbAbout); }

}  // namespace quill::builder
