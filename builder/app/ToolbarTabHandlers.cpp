#include "builder/app/BuilderForm.h"

#include "package/Streams.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"
#include "platform/FileDialogs.h"

#include <QCheckBox>
#include <QLineEdit>

#include <array>
#include <stdexcept>
#include <string>

namespace quill {

namespace {

std::size_t SlotIndex(int slot) {
    if (slot < 0 || slot >= ToolSlots) throw std::out_of_range("No toolbar slot " + std::to_string(slot));
    return static_cast<std::size_t>(slot);
}

// A row's preview button is enabled exactly when its check box is ticked; caption and glyph stay.
void FollowCheck(QWidget* form, const QCheckBox* check, TGlyphButton* button) {
    Guarded(form, [&] { button->setEnabled(check->isChecked()); });
}

// A row's preview button shows its edit's whole text as its caption.
void FollowEdit(QWidget* form, const QLineEdit* edit, TGlyphButton* button) {
    Guarded(form, [&] { button->setText(edit->text()); });
}

}  // namespace

QLineEdit* TBuilderForm::ToolCaptionEdit(int slot) const {
    const std::array<QLineEdit*, ToolSlots> edits = {ebBack, ebForward, ebRefresh, ebStop,
                                                     ebPrint, ebSearch, ebAbout, ebRegister};
    return edits[SlotIndex(slot)];
}

bool TBuilderForm::ToolShown(int slot) const { return ToolButtons[SlotIndex(slot)]->isEnabled(); }

void TBuilderForm::SetToolShown(int slot, bool shown) {
    ToolButtons[SlotIndex(slot)]->setEnabled(shown);
    ToolChecks[SlotIndex(slot)]->setChecked(shown);
}

std::string TBuilderForm::ToolCaption(int slot) const { return ToAnsi(ToolCaptionEdit(slot)->text()); }

void TBuilderForm::SetToolCaption(int slot, std::string_view caption) {
    ToolCaptionEdit(slot)->setText(FromAnsi(caption));  // the edit's change handler sets the button's caption
}

std::string TBuilderForm::ToolGlyph(int slot) const {
    const QByteArray& bytes = ToolButtons[SlotIndex(slot)]->Glyph();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TBuilderForm::SetToolGlyph(int slot, std::string_view bmpBytes) {
    TGlyphButton* button = ToolButtons[SlotIndex(slot)];
    if (bmpBytes.empty())
        button->ClearGlyph();
    else
        button->SetGlyph(QByteArray(bmpBytes.data(), static_cast<qsizetype>(bmpBytes.size())));
}

void TBuilderForm::LoadToolGlyph(TGlyphButton* button) {
    if (button == nullptr || !button->isEnabled()) return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = QStringLiteral("Open tool button");
    request.filter = QStringLiteral("Bitmap Glyph|*.bmp");
    const std::optional<QString> path = FileDialogs().Run(this, request);
    if (!path) return;
    const std::string bytes = ReadWholeFile(ToAnsi(*path));
    if (bytes.empty()) throw std::runtime_error("Bitmap image is not valid");
    button->SetGlyph(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void TBuilderForm::TbBackClick() {
    Guarded(this, [&] { LoadToolGlyph(qobject_cast<TGlyphButton*>(sender())); });
}

void TBuilderForm::cbRegisterClick() { FollowCheck(this, TeCheckBox4, tbRegister); }
void TBuilderForm::cbBackClick() { FollowCheck(this, TeCheckBox5, tbBack); }
void TBuilderForm::cbForwardClick() { FollowCheck(this, TeCheckBox6, tbForward); }
void TBuilderForm::cbRefreshClick() { FollowCheck(this, TeCheckBox7, tbRefresh); }
void TBuilderForm::cbStopClick() { FollowCheck(this, TeCheckBox8, tbStop); }
void TBuilderForm::cbPrintClick() { FollowCheck(this, TeCheckBox9, tbPrint); }
void TBuilderForm::cbSearchClick() { FollowCheck(this, TeCheckBox10, tbSearch); }
void TBuilderForm::cbAboutClick() { FollowCheck(this, TeCheckBox11, tbAbout); }

void TBuilderForm::ebRegisterChange() { FollowEdit(this, ebRegister, tbRegister); }
void TBuilderForm::ebBackChange() { FollowEdit(this, ebBack, tbBack); }
void TBuilderForm::ebForwardChange() { FollowEdit(this, ebForward, tbForward); }
void TBuilderForm::ebRefreshChange() { FollowEdit(this, ebRefresh, tbRefresh); }
void TBuilderForm::ebStopChange() { FollowEdit(this, ebStop, tbStop); }
void TBuilderForm::ebPrintChange() { FollowEdit(this, ebPrint, tbPrint); }
void TBuilderForm::ebSearchChange() { FollowEdit(this, ebSearch, tbSearch); }
void TBuilderForm::ebAboutChange() { FollowEdit(this, ebAbout, tbAbout); }

}  // namespace quill
