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

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

void TBuilderForm::CreateBrandingTab() {
    Branding.TeTabSheet7 = new QWidget;
    Branding.TeTabSheet7->setObjectName(QStringLiteral("TeTabSheet7"));
    auto* grid = new QGridLayout(Branding.TeTabSheet7);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(10);

    // Numbers: the ebook's own number, and the numbers the rebranding tool accepts.
    const LabeledEdit number = MakeLabeledEdit(Branding.TeTabSheet7, "TeLabeledEdit4", QStringLiteral("eBook number"));
    Branding.TeLabeledEdit4 = number.Edit;
    Branding.tefxButton8 = Button(Branding.TeTabSheet7, "tefxButton8", QStringLiteral("Default"));
    Branding.tefxButton9 = Button(Branding.TeTabSheet7, "tefxButton9", QStringLiteral("Create new"));
    auto* numberButtons = new QHBoxLayout;
    numberButtons->addWidget(Branding.tefxButton8);
    numberButtons->addWidget(Branding.tefxButton9);
    auto* numberColumn = new QVBoxLayout;
    numberColumn->addWidget(number.Box);
    numberColumn->addLayout(numberButtons);
    auto* note = new QLabel(QStringLiteral("A rebranding tool opens only the eBooks whose number is in its list."),
                            Branding.TeTabSheet7);
    note->setObjectName(QStringLiteral("BrandingNote"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    numberColumn->addSpacing(8);
    numberColumn->addWidget(note);
    numberColumn->addStretch(1);
    grid->addLayout(numberColumn, 1, 0);

    Branding.tefxButton10 = Button(Branding.TeTabSheet7, "tefxButton10", QStringLiteral("Add"));
    Branding.tefxButton11 = Button(Branding.TeTabSheet7, "tefxButton11", QStringLiteral("Remove"));
    auto* transfer = new QVBoxLayout;
    transfer->addSpacing(16);
    transfer->addWidget(Branding.tefxButton10);
    transfer->addWidget(Branding.tefxButton11);
    transfer->addStretch(1);
    grid->addLayout(transfer, 1, 1);

    Branding.Label6 = new QLabel(QStringLiteral("eBook number list"), Branding.TeTabSheet7);
    Branding.Label6->setObjectName(QStringLiteral("Label6"));
    Branding.TeListBox4 = new QListWidget(Branding.TeTabSheet7);
    Branding.TeListBox4->setObjectName(QStringLiteral("TeListBox4"));
    SetBuddy(Branding.Label6, Branding.TeListBox4);
    grid->addWidget(Branding.Label6, 0, 2);
    grid->addWidget(Branding.TeListBox4, 1, 2);

    // Tags the rebranding tool offers.
    const LabeledEdit tag = MakeLabeledEdit(Branding.TeTabSheet7, "TeLabeledEdit5", QStringLiteral("Customize tags"));
    Branding.TeLabeledEdit5 = tag.Edit;
    Branding.tefxButton13 = Button(Branding.TeTabSheet7, "tefxButton13", QStringLiteral("Add tag"));
    Branding.tefxButton14 = Button(Branding.TeTabSheet7, "tefxButton14", QStringLiteral("Update Tag"));
    Branding.tefxButton15 = Button(Branding.TeTabSheet7, "tefxButton15", QStringLiteral("Remove tag"));
    auto* tagButtons = new QHBoxLayout;
    tagButtons->addWidget(Branding.tefxButton13);
    tagButtons->addWidget(Branding.tefxButton14);
    tagButtons->addWidget(Branding.tefxButton15);
    auto* tagColumn = new QVBoxLayout;
    tagColumn->addWidget(tag.Box);
    tagColumn->addLayout(tagButtons);
    tagColumn->addStretch(1);
    grid->addLayout(tagColumn, 2, 0, 1, 2);

    auto* tagLabel = new QLabel(QStringLiteral("Tags"), Branding.TeTabSheet7);
    tagLabel->setObjectName(QStringLiteral("TagListLabel"));
    Branding.TeListBox5 = new QListWidget(Branding.TeTabSheet7);
    Branding.TeListBox5->setObjectName(QStringLiteral("TeListBox5"));
    SetBuddy(tagLabel, Branding.TeListBox5);
    auto* tagList = new QVBoxLayout;
    tagList->addWidget(tagLabel);
    tagList->addWidget(Branding.TeListBox5);
    grid->addLayout(tagList, 2, 2);

    // The rebranding tool itself.
    const LabeledEdit password =
        MakeLabeledEdit(Branding.TeTabSheet7, "TeLabeledEdit6", QStringLiteral("Branding Password"));
    Branding.TeLabeledEdit6 = password.Edit;
    Branding.TeLabeledEdit6->setEchoMode(QLineEdit::Password);
    Branding.TeCheckBox12 = new QCheckBox(QStringLiteral("Light Brander"), Branding.TeTabSheet7);
    Branding.TeCheckBox12->setObjectName(QStringLiteral("TeCheckBox12"));
    Branding.tefxButton12 = Button(Branding.TeTabSheet7, "tefxButton12", QStringLiteral("Create Brander"));
    auto* tool = new QHBoxLayout;
    tool->addWidget(password.Box, 1);
    tool->addWidget(Branding.TeCheckBox12, 0, Qt::AlignBottom);
    tool->addStretch(1);
    tool->addWidget(Branding.tefxButton12, 0, Qt::AlignBottom);
    grid->addLayout(tool, 3, 0, 1, 3);

    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 3);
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
    connect(Branding.tefxButton12, &QPushButton::clicked, this, &TBuilderForm::BitBtn12Click);
    OnListClick(Branding.TeListBox5, this, [this] { ListBox4Click(); });
    Frame.TePageControl1->addTab(Branding.TeTabSheet7, QStringLiteral("Branding"));
}

}  // namespace quill::builder
