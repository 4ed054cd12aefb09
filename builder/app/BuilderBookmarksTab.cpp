/*
 * Builds the Bookmarks tab and hooks it to the form. A left column holds the bookmark name edit
 * and the editable page box. LayOutListTab arranges that column with the two buttons, a note and
 * the draggable bookmark list, and the tab is then added to the page control. The list's drag
 * checks, drag start and end, and row clicks go to the form's ListBox3 handlers. The two buttons
 * go to BitBtn5Click and BitBtn6Click.
 */
#include "builder/app/BuilderForm.h"

#include "builder/app/ListBoxItems.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quill::builder {

void TBuilderForm::CreateBookmarksTab() {
    Bookmarks.TeTabSheet6 = Named<QWidget>("TeTabSheet6");
    auto* left = new QVBoxLayout;
    const LabeledEdit name = MakeLabeledEdit(Bookmarks.TeTabSheet6, "TeLabeledEdit3", QStringLiteral("Bookmark name"));
    Bookmarks.TeLabeledEdit3 = name.Edit;
    Bookmarks.Label1 = Named<QLabel>("Label1", QStringLiteral("Page name"), Bookmarks.TeTabSheet6);
    Bookmarks.TeComboBox1 = Named<QComboBox>("TeComboBox1", Bookmarks.TeTabSheet6);
    // Editable so a typed address can stand in place of a listed page.
    Bookmarks.TeComboBox1->setEditable(true);
    // With NoInsert, pressing Enter on typed text never adds it to the box's items.
    Bookmarks.TeComboBox1->setInsertPolicy(QComboBox::NoInsert);  // its items are the listed pages, nothing else
    KeepTypedText(Bookmarks.TeComboBox1);
    Bookmarks.TeComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SetBuddy(Bookmarks.Label1, Bookmarks.TeComboBox1);
    Bookmarks.tefxButton6 =
        Named<QPushButton>("tefxButton6", QStringLiteral("Add Bookmark/Update Bookmark"), Bookmarks.TeTabSheet6);
    Bookmarks.tefxButton7 = Named<QPushButton>("tefxButton7", QStringLiteral("Remove Bookmark"), Bookmarks.TeTabSheet6);
    auto* note = Named<QLabel>("BookmarksNote",
                               QStringLiteral("Bookmarks appear on the eBook's navigation page. Drag a bookmark "
                                              "onto another to change their order."),
                               Bookmarks.TeTabSheet6);
    // The name edit's box comes first, then a small gap before the page label and box.
    left->addWidget(name.Box);
    left->addSpacing(4);
    left->addWidget(Bookmarks.Label1);
    left->addWidget(Bookmarks.TeComboBox1);
    auto* listLabel = Named<QLabel>("BookmarkListLabel", QStringLiteral("Bookmarks"), Bookmarks.TeTabSheet6);
    // A DragListBox, so bookmarks can be reordered by dragging one onto another.
    Bookmarks.TeListBox3 = Named<DragListBox>("TeListBox3", Bookmarks.TeTabSheet6);
    LayOutListTab(Bookmarks.TeTabSheet6, left, Bookmarks.tefxButton6, Bookmarks.tefxButton7, note, listLabel,
                  Bookmarks.TeListBox3);

    // Each drag over the list asks ListBox3DragOver whether it may be dropped.
    Bookmarks.TeListBox3->AcceptDrag = [this] { return ListBox3DragOver(); };
    connect(Bookmarks.TeListBox3, &DragListBox::dragStarted, this, &TBuilderForm::ListBox3StartDrag);
    connect(Bookmarks.TeListBox3, &DragListBox::dragEnded, this, &TBuilderForm::ListBox3EndDrag);
    AcceptSingleLine(Bookmarks.TeLabeledEdit3);
    // The page box's line edit gets the same single-line handling as the name edit.
    AcceptSingleLine(Bookmarks.TeComboBox1->lineEdit());
    connect(Bookmarks.tefxButton6, &QPushButton::clicked, this, &TBuilderForm::BitBtn5Click);
    connect(Bookmarks.tefxButton7, &QPushButton::clicked, this, &TBuilderForm::BitBtn6Click);
    // A row click fills the name edit and page box from that bookmark.
    OnListClick(Bookmarks.TeListBox3, this, [this] { ListBox3Click(); });
    Frame.TePageControl1->addTab(Bookmarks.TeTabSheet6, QStringLiteral("Bookmarks"));
}

}  // namespace quill::builder
