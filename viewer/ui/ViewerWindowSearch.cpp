// The viewer window's search panel.
#include "viewer/ui/ViewerWindow.h"

#include "platform/AnsiCodec.h"
#include "platform/MessageBoxes.h"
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
#include <QStringList>
#include <QWebEngineView>

namespace quill::viewer {

namespace {

// Results on their way into the list: added together at each pass of messages and at the end (also
// of a search that raised), and laid out at once, so that the list is laid out once per pass and
// the next paint shows them.
class PendingResults {
public:
    explicit PendingResults(QListWidget* list) : list_(list) {}
    ~PendingResults() { Show(); }
    PendingResults(const PendingResults&) = delete;
    PendingResults& operator=(const PendingResults&) = delete;

    void Add(const std::string& name) { names_ << FromAnsi(name); }
    void Show() {
        if (names_.isEmpty()) return;
        list_->addItems(names_);
        names_.clear();
        list_->doItemsLayout();
    }

private:
    QListWidget* list_;
    QStringList names_;
};

}  // namespace

void TForm1::SpeedButton6Click() {
    GroupBox1->setVisible(!GroupBox1->isVisible());
    if (GroupBox1->isVisible()) FocusSearchPanel();
}

void TForm1::FindKeyPressed() {
    if (!SpeedButton6) return;  // the book leaves search out
    GroupBox1->show();
    FocusSearchPanel();
}

void TForm1::FocusSearchPanel() {
    // The reader types at once, a new word in place of the old; after a search the text waits
    // for Reset, so the results go first.
    if (LabeledEdit1->isEnabled()) {
        LabeledEdit1->setFocus(Qt::OtherFocusReason);
        LabeledEdit1->selectAll();
    } else if (ListBox1->isEnabled()) {
        ListBox1->setFocus(Qt::OtherFocusReason);
    }
}

void TForm1::SpeedButton10Click() {
    if (LabeledEdit1->text().isEmpty()) {
        StPanel2->setText(QStringLiteral("You have not specified text to find"));
        return;
    }
    const std::string text = ToAnsi(LabeledEdit1->text());
    const bool caseSensitive = CheckBox1->isChecked();
    ListBox1->clear();
    // Pages too big to search are told once, when the search has ended.
    QStringList skipped;
    RunSearch(text, caseSensitive, skipped);
    if (!skipped.isEmpty() && !closed_) ShowMessage(this, skipped.join(QLatin1Char('\n')));
}

void TForm1::RunSearch(const std::string& text, bool caseSensitive, QStringList& skipped) {
    // Pending messages run once the search has gone on for an interval, with the panel disabled.
    GroupBox1->setEnabled(false);
    // The panel's state follows whether the search ended, stopped or raised.
    struct EndSearch {
        TForm1* window;
        ~EndSearch() { window->SearchEnded(); }
    } endSearch{this};

    SearchEvents events;
    PendingResults found(ListBox1);
    events.Found = [&found](const std::string& name) { found.Add(name); };
    events.Skipped = [&skipped](const std::string&, const std::string& reason) {
        skipped << FromAnsi(reason) + QStringLiteral(" It was not searched.");
    };
    events.Progress = [this](const std::string& progress) { StPanel1->setText(FromAnsi(progress)); };
    // A window closed meanwhile stops its search at the next pass.
    events.Continue = [this, &found] {
        found.Show();
        ProcessMessages();
        return !closed_;
    };
    // Painting the progress after every page would cost more than the search itself.
    events.ProgressInterval = SearchProgressInterval;
    events.MessageInterval = SearchMessageInterval;
    SearchEbook(*EbookManager->Invoker, text, caseSensitive, events);
}

void TForm1::SearchEnded() {
    GroupBox1->setEnabled(true);
    // Results wait to be walked from the first, selected and not opened; with none, the field
    // takes the next word at once.
    const bool found = ListBox1->count() > 0;
    EnableSearchInputs(!found);
    if (found) ListBox1->setCurrentRow(0);
    if (GroupBox1->isVisible()) FocusSearchPanel();
}

void TForm1::SpeedButton11Click() {
    ListBox1->clear();
    EnableSearchInputs(true);
    FocusSearchPanel();
}

void TForm1::EnableSearchInputs(bool enabled) {
    LabeledEdit1->setEnabled(enabled);
    CheckBox1->setEnabled(enabled);
    SpeedButton10->setEnabled(enabled);
}

void TForm1::ResultSelectionChanged() {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (selected.isEmpty() || selected.front() == ListBox1->currentItem()) return;
    ListBox1->setCurrentItem(selected.front(), QItemSelectionModel::NoUpdate);
    ListBox1Click();
}

void TForm1::ListBox1Click() {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (selected.isEmpty()) return;
    const QListWidgetItem* item = selected.front();
    EbookManager->SetHighlight(ToAnsi(LabeledEdit1->text()), CheckBox1->isChecked());
    Navigate(LocalUrl(EbookManager->PortText, ToAnsi(item->text())));
    // The reader goes on in the page: its keys scroll it, and Ctrl+F comes back to the results.
    WebBrowser1->setFocus(Qt::OtherFocusReason);
}

}  // namespace quill::viewer
