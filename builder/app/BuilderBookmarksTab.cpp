#include "builder/app/BuilderForm.h"

#include "builder/app/ListBoxItems.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quill {

void TBuilderForm::CreateBookmarksTab() {
    TeTabSheet6 = new QWidget;
    TeTabSheet6->setObjectName(QStringLiteral("TeTabSheet6"));
    auto* grid = new QGridLayout(TeTabSheet6);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(14);

    auto* left = new QVBoxLayout;
    const LabeledEdit name = MakeLabeledEdit(TeTabSheet6, "TeLabeledEdit3", QStringLiteral("Bookmark name"));
    TeLabeledEdit3 = name.Edit;
    Label1 = new QLabel(QStringLiteral("Page name"), TeTabSheet6);
    Label1->setObjectName(QStringLiteral("Label1"));
    TeComboBox1 = new QComboBox(TeTabSheet6);
    TeComboBox1->setObjectName(QStringLiteral("TeComboBox1"));
    TeComboBox1->setEditable(true);
    TeComboBox1->setInsertPolicy(QComboBox::NoInsert);  // its items are the listed pages, nothing else
    KeepTypedText(TeComboBox1);
    TeComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SetBuddy(Label1, TeComboBox1);
    tefxButton6 = new QPushButton(QStringLiteral("Add Bookmark/Update Bookmark"), TeTabSheet6);
    tefxButton6->setObjectName(QStringLiteral("tefxButton6"));
    tefxButton7 = new QPushButton(QStringLiteral("Remove Bookmark"), TeTabSheet6);
    tefxButton7->setObjectName(QStringLiteral("tefxButton7"));
    auto* note = new QLabel(QStringLiteral("Bookmarks appear on the eBook's navigation page. Drag a bookmark "
                                          "onto another to change their order."),
                            TeTabSheet6);
    note->setObjectName(QStringLiteral("BookmarksNote"));
    note->setWordWrap(true);
    left->addWidget(name.Box);
    left->addSpacing(4);
    left->addWidget(Label1);
    left->addWidget(TeComboBox1);
    left->addSpacing(8);
    left->addWidget(tefxButton6);
    left->addWidget(tefxButton7);
    left->addSpacing(12);
    left->addWidget(note);
    left->addStretch(1);
    grid->addLayout(left, 0, 0, 2, 1);

    auto* listLabel = new QLabel(QStringLiteral("Bookmarks"), TeTabSheet6);
    listLabel->setObjectName(QStringLiteral("BookmarkListLabel"));
    TeListBox3 = new TDragListBox(TeTabSheet6);
    TeListBox3->setObjectName(QStringLiteral("TeListBox3"));
    SetBuddy(listLabel, TeListBox3);
    grid->addWidget(listLabel, 0, 1);
    grid->addWidget(TeListBox3, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    TeListBox3->AcceptDrag = [this] { return ListBox3DragOver(); };
    connect(TeListBox3, &TDragListBox::dragStarted, this, &TBuilderForm::ListBox3StartDrag);
    connect(TeListBox3, &TDragListBox::dragEnded, this, &TBuilderForm::ListBox3EndDrag);
    AcceptSingleLine(TeLabeledEdit3);
    AcceptSingleLine(TeComboBox1->lineEdit());
    connect(tefxButton6, &QPushButton::clicked, this, &TBuilderForm::BitBtn5Click);
    connect(tefxButton7, &QPushButton::clicked, this, &TBuilderForm::BitBtn6Click);
    OnListClick(TeListBox3, this, [this] { ListBox3Click(); });
    TePageControl1->addTab(TeTabSheet6, QStringLiteral("Bookmarks"));
}

}  // namespace quill
