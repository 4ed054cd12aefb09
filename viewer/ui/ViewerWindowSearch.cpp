// The viewer window's search panel.
#include "viewer/ui/ViewerWindow.h"

#include "platform/AnsiCodec.h"
#include "platform/MessagePump.h"
#include "viewer/core/EbookManager.h"
#include "viewer/core/EbookSearch.h"
#include "viewer/core/ViewerRules.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace quill::viewer {

void TForm1::SpeedButton6Click() {
    GroupBox1->setVisible(!GroupBox1->isVisible());
    if (!GroupBox1->isVisible()) return;
    // The reader types at once; after a search the text waits for Reset, so the results go first.
    if (LabeledEdit1->isEnabled())
        LabeledEdit1->setFocus(Qt::OtherFocusReason);
    else
        ListBox1->setFocus(Qt::OtherFocusReason);
}

void TForm1::SpeedButton10Click() {
    if (LabeledEdit1->text().isEmpty()) {
        StPanel2->setText(QStringLiteral("You have not specified text to find"));
        return;
    }
    const std::string text = ToAnsi(LabeledEdit1->text());
    const bool caseSensitive = CheckBox1->isChecked();
    ListBox1->clear();
    ProcessMessages();
    GroupBox1->setEnabled(false);
    // The results state follows whether the search ended, stopped or raised.
    struct EndSearch {
        TForm1* window;
        ~EndSearch() {
            window->GroupBox1->setEnabled(true);
            window->LabeledEdit1->setEnabled(false);
            window->CheckBox1->setEnabled(false);
            window->SpeedButton10->setEnabled(false);
        }
    } endSearch{this};

    SearchEvents events;
    events.Found = [this](const std::string& name) { ListBox1->addItem(FromAnsi(name)); };
    events.Progress = [this](const std::string& progress) { StPanel1->setText(FromAnsi(progress)); };
    // A window closed meanwhile stops its search at the next pass.
    events.Continue = [this] {
        ProcessMessages();
        return !closed_;
    };
    // Painting the progress after every page would cost more than the search itself.
    events.ProgressInterval = SearchProgressInterval;
    events.MessageInterval = SearchMessageInterval;
    SearchEbook(*EbookManager->Invoker, text, caseSensitive, events);
}

void TForm1::SpeedButton11Click() {
    ListBox1->clear();
    LabeledEdit1->setEnabled(true);
    CheckBox1->setEnabled(true);
    SpeedButton10->setEnabled(true);
}

void TForm1::ListBox1Click() {
    // The selected line, which assistive technology may select away from the current one.
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (selected.isEmpty()) return;
    const QListWidgetItem* item = selected.front();
    EbookManager->SetHighlight(ToAnsi(LabeledEdit1->text()), CheckBox1->isChecked());
    Navigate(LocalUrl(EbookManager->PortText, ToAnsi(item->text())));
}

}  // namespace quill::viewer
