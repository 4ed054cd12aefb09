#include "builder/app/BuilderForm.h"

#include "builder/app/ListBoxItems.h"
#include "builder/core/BrandNumbers.h"
#include "builder/core/NamedLists.h"
#include "package/ParamSplit.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"

#include <QLineEdit>

namespace quill {

std::vector<std::string> TBuilderForm::UserItems() const { return ItemsOf(TeListBox2); }

void TBuilderForm::SetUserItems(const std::vector<std::string>& items) { ShowItems(TeListBox2, items); }

void TBuilderForm::BitBtn3Click() {
    Guarded(this, [&] {
        std::vector<std::string> items = UserItems();
        if (AddOrUpdateUser(items, ToAnsi(TeLabeledEdit1->text()), ToAnsi(TeLabeledEdit2->text())))
            ShowItems(TeListBox2, items);
    });
}

void TBuilderForm::ListBox2Click() {
    Guarded(this, [&] {
        const int row = SelectedRow(TeListBox2);
        if (row < 0) return;
        const TParamRec user = SplitArrowParam(ToAnsi(TeListBox2->item(row)->text()));
        TeLabeledEdit1->setText(FromAnsi(user.Name));
        TeLabeledEdit2->setText(FromAnsi(user.Value));
    });
}

void TBuilderForm::BitBtn2Click() {
    Guarded(this, [&] {
        std::vector<std::string> items = UserItems();
        const int row = TeListBox2->currentRow();
        if (DeleteItemAt(items, row)) delete TeListBox2->takeItem(row);
    });
}

void TBuilderForm::TeButton21Click() {
    Guarded(this, [&] { TeLabeledEdit2->setText(FromAnsi(NewUniqueNumber())); });
}

}  // namespace quill
