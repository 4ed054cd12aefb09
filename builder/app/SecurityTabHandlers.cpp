/*
 * Keeps the Security tab's user list, shown as name->value items, in step with its two edits. A
 * user can be added or updated from the edits, or a clicked item can fill the edits. The selected
 * item can be deleted, and a new number can be generated into the value edit.
 */
#include "builder/app/BuilderForm.h"

#include "builder/app/ListBoxItems.h"
#include "builder/core/BrandNumbers.h"
#include "builder/core/NamedLists.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"

#include <QLineEdit>

namespace quill::builder {

std::vector<std::string> TBuilderForm::UserItems() const { return ItemsOf(Security.TeListBox2); }

void TBuilderForm::SetUserItems(const std::vector<std::string>& items) { ShowItems(Security.TeListBox2, items); }

void TBuilderForm::BitBtn3Click() {
    Guarded(this, [&] {
        // The list is shown again only when AddOrUpdateUser reports a change.
        ChangeItems(Security.TeListBox2, [&](std::vector<std::string>& items) {
            return AddOrUpdateUser(items, ToAnsi(Security.TeLabeledEdit1->text()),
                                   ToAnsi(Security.TeLabeledEdit2->text()));
        });
    });
}

void TBuilderForm::ListBox2Click() {
    Guarded(this, [&] {
        const std::optional<TParamRec> user = SelectedPair(Security.TeListBox2);
        if (!user) return;
        Security.TeLabeledEdit1->setText(FromAnsi(user->Name));
        Security.TeLabeledEdit2->setText(FromAnsi(user->Value));
    });
}

void TBuilderForm::BitBtn2Click() {
    Guarded(this, [&] { DeleteSelectedItem(Security.TeListBox2); });
}

void TBuilderForm::TeButton21Click() {
    Guarded(this, [&] { Security.TeLabeledEdit2->setText(FromAnsi(NewUniqueNumber())); });
}

}  // namespace quill::builder
