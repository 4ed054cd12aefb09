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

namespace quill {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

void TBuilderForm::CreateBrandingTab() {
    TeTabSheet7 = new QWidget;
    TeTabSheet7->setObjectName(QStringLiteral("TeTabSheet7"));
    auto* grid = new QGridLayout(TeTabSheet7);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(10);

    // Numbers: the ebook's own number, and the numbers the rebranding tool accepts.
    const LabeledEdit number = MakeLabeledEdit(TeTabSheet7, "TeLabeledEdit4", QStringLiteral("eBook number"));
    TeLabeledEdit4 = number.Edit;
    tefxButton8 = Button(TeTabSheet7, "tefxButton8", QStringLiteral("Default"));
    tefxButton9 = Button(TeTabSheet7, "tefxButton9", QStringLiteral("Create new"));
    auto* numberButtons = new QHBoxLayout;
    numberButtons->addWidget(tefxButton8);
    numberButtons->addWidget(tefxButton9);
    auto* numberColumn = new QVBoxLayout;
    numberColumn->addWidget(number.Box);
    numberColumn->addLayout(numberButtons);
    auto* note = new QLabel(QStringLiteral("The eBook carries this number. A rebranding tool accepts only the eBooks "
                                          "whose number is in its list; \"Add\" puts the number into the list."),
                            TeTabSheet7);
    note->setObjectName(QStringLiteral("BrandingNote"));
    note->setWordWrap(true);
    numberColumn->addSpacing(8);
    numberColumn->addWidget(note);
    numberColumn->addStretch(1);
    grid->addLayout(numberColumn, 1, 0);

    tefxButton10 = Button(TeTabSheet7, "tefxButton10", QStringLiteral("Add"));
    tefxButton11 = Button(TeTabSheet7, "tefxButton11", QStringLiteral("Remove"));
    auto* transfer = new QVBoxLayout;
    transfer->addSpacing(16);
    transfer->addWidget(tefxButton10);
    transfer->addWidget(tefxButton11);
    transfer->addStretch(1);
    grid->addLayout(transfer, 1, 1);

    Label6 = new QLabel(QStringLiteral("eBook number list"), TeTabSheet7);
    Label6->setObjectName(QStringLiteral("Label6"));
    TeListBox4 = new QListWidget(TeTabSheet7);
    TeListBox4->setObjectName(QStringLiteral("TeListBox4"));
    SetBuddy(Label6, TeListBox4);
    grid->addWidget(Label6, 0, 2);
    grid->addWidget(TeListBox4, 1, 2);

    // Tags the rebranding tool offers.
    const LabeledEdit tag = MakeLabeledEdit(TeTabSheet7, "TeLabeledEdit5", QStringLiteral("Customize tags"));
    TeLabeledEdit5 = tag.Edit;
    tefxButton13 = Button(TeTabSheet7, "tefxButton13", QStringLiteral("Add tag"));
    tefxButton14 = Button(TeTabSheet7, "tefxButton14", QStringLiteral("Update Tag"));
    tefxButton15 = Button(TeTabSheet7, "tefxButton15", QStringLiteral("Remove tag"));
    auto* tagButtons = new QHBoxLayout;
    tagButtons->addWidget(tefxButton13);
    tagButtons->addWidget(tefxButton14);
    tagButtons->addWidget(tefxButton15);
    auto* tagColumn = new QVBoxLayout;
    tagColumn->addWidget(tag.Box);
    tagColumn->addLayout(tagButtons);
    tagColumn->addStretch(1);
    grid->addLayout(tagColumn, 2, 0, 1, 2);

    auto* tagLabel = new QLabel(QStringLiteral("Tags"), TeTabSheet7);
    tagLabel->setObjectName(QStringLiteral("TagListLabel"));
    TeListBox5 = new QListWidget(TeTabSheet7);
    TeListBox5->setObjectName(QStringLiteral("TeListBox5"));
    SetBuddy(tagLabel, TeListBox5);
    auto* tagList = new QVBoxLayout;
    tagList->addWidget(tagLabel);
    tagList->addWidget(TeListBox5);
    grid->addLayout(tagList, 2, 2);

    // The rebranding tool itself.
    const LabeledEdit password = MakeLabeledEdit(TeTabSheet7, "TeLabeledEdit6", QStringLiteral("Branding Password"));
    TeLabeledEdit6 = password.Edit;
    TeLabeledEdit6->setEchoMode(QLineEdit::Password);
    TeCheckBox12 = new QCheckBox(QStringLiteral("Light Brander"), TeTabSheet7);
    TeCheckBox12->setObjectName(QStringLiteral("TeCheckBox12"));
    tefxButton12 = Button(TeTabSheet7, "tefxButton12", QStringLiteral("Create Brander"));
    auto* tool = new QHBoxLayout;
    tool->addWidget(password.Box, 1);
    tool->addWidget(TeCheckBox12, 0, Qt::AlignBottom);
    tool->addStretch(1);
    tool->addWidget(tefxButton12, 0, Qt::AlignBottom);
    grid->addLayout(tool, 3, 0, 1, 3);

    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 3);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);
    for (QLineEdit* edit : {TeLabeledEdit4, TeLabeledEdit5, TeLabeledEdit6}) AcceptSingleLine(edit);
    connect(tefxButton8, &QPushButton::clicked, this, &TBuilderForm::SpeedButton2Click);
    connect(tefxButton9, &QPushButton::clicked, this, &TBuilderForm::SpeedButton3Click);
    connect(tefxButton10, &QPushButton::clicked, this, &TBuilderForm::Button6Click);
    connect(tefxButton11, &QPushButton::clicked, this, &TBuilderForm::Button7Click);
    connect(tefxButton13, &QPushButton::clicked, this, &TBuilderForm::BitBtn7Click);
    connect(tefxButton14, &QPushButton::clicked, this, &TBuilderForm::Button5Click);
    connect(tefxButton15, &QPushButton::clicked, this, &TBuilderForm::BitBtn8Click);
    connect(tefxButton12, &QPushButton::clicked, this, &TBuilderForm::BitBtn12Click);
    OnListClick(TeListBox5, this, [this] { ListBox4Click(); });
    TePageControl1->addTab(TeTabSheet7, QStringLiteral("Branding"));
}

}  // namespace quill
