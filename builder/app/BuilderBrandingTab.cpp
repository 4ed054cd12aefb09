/*
 * Lays out the Branding tab on a three-column grid. Row 1 holds the number edit with Default,
 * Create new and a note in column 0, the Add and Remove buttons in column 1, and the number list
 * in column 2 under its label in row 0. Row 2 puts the tag edit and its three buttons beside the
 * tag list. Row 3, across all columns, holds the brander password, the Light Brander check box and
 * Create Brander. Each button is then connected to its handler in BrandingTabHandlers.cpp or
 * BuildHandlers.cpp.
 */
#include "builder/app/BuilderForm.h"

#include "builder/app/ListBoxItems.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quill::builder {

void TBuilderForm::CreateBrandingTab() {
    Branding.TeTabSheet7 = Named<QWidget>("TeTabSheet7");
    // The grid belongs to the tab page; each nested layout added to it below is taken over by the
    // grid and needs no parent of its own.
    auto* grid = new QGridLayout(Branding.TeTabSheet7);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(10);

    // Numbers: the ebook's own number, and the numbers the rebranding tool accepts.
    const LabeledEdit number = MakeLabeledEdit(Branding.TeTabSheet7, "TeLabeledEdit4", QStringLiteral("eBook number"));
    Branding.TeLabeledEdit4 = number.Edit;
    Branding.tefxButton8 = Named<QPushButton>("tefxButton8", QStringLiteral("Default"), Branding.TeTabSheet7);
    Branding.tefxButton9 = Named<QPushButton>("tefxButton9", QStringLiteral("Create new"), Branding.TeTabSheet7);
    auto* numberButtons = new QHBoxLayout;
    numberButtons->addWidget(Branding.tefxButton8);
    numberButtons->addWidget(Branding.tefxButton9);
    auto* numberColumn = new QVBoxLayout;
    numberColumn->addWidget(number.Box);
    numberColumn->addLayout(numberButtons);
    auto* note = Named<QLabel>("BrandingNote",
                               QStringLiteral("A rebranding tool opens only the eBooks whose number is in its list."),
                               Branding.TeTabSheet7);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    numberColumn->addSpacing(8);
    numberColumn->addWidget(note);
    // The stretch keeps the edit, buttons and note at the top of their cell when the list row
    // grows.
    numberColumn->addStretch(1);
    // Row 0 of columns 0 and 1 stays empty; only the list's label sits there, so the number column
    // starts level with the list.
    grid->addLayout(numberColumn, 1, 0);

    Branding.tefxButton10 = Named<QPushButton>("tefxButton10", QStringLiteral("Add"), Branding.TeTabSheet7);
    Branding.tefxButton11 = Named<QPushButton>("tefxButton11", QStringLiteral("Remove"), Branding.TeTabSheet7);
    auto* transfer = new QVBoxLayout;
    // A fixed 16-pixel gap above the transfer buttons, and a stretch below keeps them at the top
    // of their cell.
    transfer->addSpacing(16);
    transfer->addWidget(Branding.tefxButton10);
    transfer->addWidget(Branding.tefxButton11);
    transfer->addStretch(1);
    grid->addLayout(transfer, 1, 1);

    Branding.Label6 = Named<QLabel>("Label6", QStringLiteral("eBook number list"), Branding.TeTabSheet7);
    Branding.TeListBox4 = Named<QListWidget>("TeListBox4", Branding.TeTabSheet7);
    SetBuddy(Branding.Label6, Branding.TeListBox4);
    // The label sits in row 0 and the list in row 1 of column 2; row 1 is one of the two rows that
    // take spare height.
    grid->addWidget(Branding.Label6, 0, 2);
    grid->addWidget(Branding.TeListBox4, 1, 2);

    // Tags the rebranding tool offers.
    const LabeledEdit tag = MakeLabeledEdit(Branding.TeTabSheet7, "TeLabeledEdit5", QStringLiteral("Customize tags"));
    Branding.TeLabeledEdit5 = tag.Edit;
    Branding.tefxButton13 = Named<QPushButton>("tefxButton13", QStringLiteral("Add tag"), Branding.TeTabSheet7);
    Branding.tefxButton14 = Named<QPushButton>("tefxButton14", QStringLiteral("Update Tag"), Branding.TeTabSheet7);
    Branding.tefxButton15 = Named<QPushButton>("tefxButton15", QStringLiteral("Remove tag"), Branding.TeTabSheet7);
    auto* tagButtons = new QHBoxLayout;
    tagButtons->addWidget(Branding.tefxButton13);
    tagButtons->addWidget(Branding.tefxButton14);
    tagButtons->addWidget(Branding.tefxButton15);
    auto* tagColumn = new QVBoxLayout;
    tagColumn->addWidget(tag.Box);
    tagColumn->addLayout(tagButtons);
    tagColumn->addStretch(1);
    // Spans columns 0 and 1 of row 2, so the tag buttons also use the width the transfer buttons
    // take above.
    grid->addLayout(tagColumn, 2, 0, 1, 2);

    auto* tagLabel = Named<QLabel>("TagListLabel", QStringLiteral("Tags"), Branding.TeTabSheet7);
    Branding.TeListBox5 = Named<QListWidget>("TeListBox5", Branding.TeTabSheet7);
    SetBuddy(tagLabel, Branding.TeListBox5);
    auto* tagList = new QVBoxLayout;
    tagList->addWidget(tagLabel);
    tagList->addWidget(Branding.TeListBox5);
    // The tag list sits in column 2 of row 2, under the number list.
    grid->addLayout(tagList, 2, 2);

    // The rebranding tool itself.
    const LabeledEdit password =
        MakeLabeledEdit(Branding.TeTabSheet7, "TeLabeledEdit6", QStringLiteral("Branding Password"));
    Branding.TeLabeledEdit6 = password.Edit;
    // Password echo hides the typed branding password.
    Branding.TeLabeledEdit6->setEchoMode(QLineEdit::Password);
    Branding.TeCheckBox12 = Named<QCheckBox>("TeCheckBox12", QStringLiteral("Light Brander"), Branding.TeTabSheet7);
    Branding.tefxButton12 = Named<QPushButton>("tefxButton12", QStringLiteral("Create Brander"), Branding.TeTabSheet7);
    auto* tool = new QHBoxLayout;
    // The password box and the stretch after the check box both have factor 1, so they share the
    // spare width equally.
    tool->addWidget(password.Box, 1);
    // Bottom alignment keeps the check box and the button at the lower edge of the row, whose
    // height the password box sets.
    tool->addWidget(Branding.TeCheckBox12, 0, Qt::AlignBottom);
    tool->addStretch(1);
    tool->addWidget(Branding.tefxButton12, 0, Qt::AlignBottom);
    // Spans all three columns of row 3, below both lists.
    grid->addLayout(tool, 3, 0, 1, 3);

    // Columns 0 and 2 share the spare width equally; column 1, the Add and Remove buttons, gets
    // none.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 3);
    // Rows 1 and 2, the two list rows, share the spare height; rows 0 and 3 keep their size.
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);
    for (QLineEdit* edit : {Branding.TeLabeledEdit4, Branding.TeLabeledEdit5, Branding.TeLabeledEdit6})
        AcceptSingleLine(edit);
    connect(Branding.tefxButton8, &QPushButton::clicked, this, &TBuilderForm::SpeedButton2Click);
    connect(Branding.tefxButton9, &QPushButton::clicked, this, &TBuilderForm::SpeedButton3Click);
    connect(Branding.tefxButton10, &QPushButton::clicked, this, &TBuilderForm::Button6Click);
    connect(Branding.tefxButton11, &QPushButton::clicked, this, &TBuilderForm::Button7Click);
    connect(Branding.tefxButton13, &QPushButton::clicked, this, &TBuilderForm::BitBtn7Click);
    connect(Branding.tefxButton14, &QPushButton::clicked, this, &TBuilderForm::Button5Click);
    connect(Branding.tefxButton15, &QPushButton::clicked, this, &TBuilderForm::BitBtn8Click);
    // Create Brander starts the tool build in BuildHandlers.cpp.
    connect(Branding.tefxButton12, &QPushButton::clicked, this, &TBuilderForm::BitBtn12Click);
    // Clicks on the tag list, not the number list, go to ListBox4Click.
    OnListClick(Branding.TeListBox5, this, [this] { ListBox4Click(); });
    Frame.TePageControl1->addTab(Branding.TeTabSheet7, QStringLiteral("Branding"));
}

}  // namespace quill::builder
