#include "builder/app/BuilderForm.h"

#include "builder/app/ListBoxItems.h"
#include "builder/core/BrandNumbers.h"
#include "builder/core/NamedLists.h"
#include "package/ParamSplit.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"

#include <QLineEdit>

namespace quill::builder {

std::vector<std::string> TBuilderForm::UserItems() const { return ItemsOf(Security.TeListBox2); }

void TBuilderForm::SetUserItems(const std::vector<std::string>& items) { ShowItems(Security.TeListBox2, items); }

void TBuilderForm::BitBtn3Click() {
    Guarded(this, [&] {
        std::vector<std::string> items = UserItems();
        if (AddOrUpdateUser(items, ToAnsi(Security.TeLabeledEdit1->text()), ToAnsi(Security.TeLabeledEdit2->text())))
            ShowItems(Security.TeListBox2, items);
    });
}

void TBuilderForm::ListBox2Click() {
    Guarded(this, [&] {
        const int row = SelectedRow(Security.TeListBox2);
        if (row < 0) return;
        const TParamRec user = SplitArrowParam(ToAnsi(Security.TeListBox2->item(row)->text()));
        Security.TeLabeledEdit1->setText(FromAnsi(user.Name));
        Security.TeLabeledEdit2->setText(FromAnsi(user.Value));
    });
}

void TBuilderForm::BitBtn2Click() {
    Guarded(this, [&] { DeleteSelectedItem(Security.TeListBox2); });
}

void TBuilderForm::TeButton21Click() {
    Guarded(this, [&] { Security.TeLabeledEdit2->setText(FromAnsi(NewUniqueNumber())); });
}

}  // namespace quill::builder
