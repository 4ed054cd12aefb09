#include "builder/app/BuilderForm.h"

#include "builder/app/ListBoxItems.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quill {

void TBuilderForm::CreateSecurityTab() {
    TeTabSheet4 = new QWidget;
    TeTabSheet4->setObjectName(QStringLiteral("TeTabSheet4"));
    auto* grid = new QGridLayout(TeTabSheet4);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(14);

    auto* left = new QVBoxLayout;
    const LabeledEdit user = MakeLabeledEdit(TeTabSheet4, "TeLabeledEdit1", QStringLiteral("User name/ID"));
    TeLabeledEdit1 = user.Edit;
    const LabeledEdit password = MakeLabeledEdit(TeTabSheet4, "TeLabeledEdit2", QStringLiteral("Password/serial"));
    TeLabeledEdit2 = password.Edit;
    tefxButton5 = new QPushButton(QStringLiteral("Generate"), TeTabSheet4);
    tefxButton5->setObjectName(QStringLiteral("tefxButton5"));
    auto* passwordRow = new QGridLayout;
    passwordRow->addWidget(password.Box, 0, 0);
    passwordRow->addWidget(tefxButton5, 0, 1, Qt::AlignBottom);
    tefxButton3 = new QPushButton(QStringLiteral("Add user/Change user"), TeTabSheet4);
    tefxButton3->setObjectName(QStringLiteral("tefxButton3"));
    tefxButton4 = new QPushButton(QStringLiteral("Delete user"), TeTabSheet4);
    tefxButton4->setObjectName(QStringLiteral("tefxButton4"));
    auto* note = new QLabel(QStringLiteral("When the list holds users, the eBook asks the reader for a user name "
                                          "and password before it shows any page."),
                            TeTabSheet4);
    note->setObjectName(QStringLiteral("SecurityNote"));
    note->setWordWrap(true);
    left->addWidget(user.Box);
    left->addLayout(passwordRow);
    left->addSpacing(8);
    left->addWidget(tefxButton3);
    left->addWidget(tefxButton4);
    left->addSpacing(12);
    left->addWidget(note);
    left->addStretch(1);
    grid->addLayout(left, 0, 0, 2, 1);

    auto* listLabel = new QLabel(QStringLiteral("Users"), TeTabSheet4);
    listLabel->setObjectName(QStringLiteral("UserListLabel"));
    TeListBox2 = new QListWidget(TeTabSheet4);
    TeListBox2->setObjectName(QStringLiteral("TeListBox2"));
    SetBuddy(listLabel, TeListBox2);
    grid->addWidget(listLabel, 0, 1);
    grid->addWidget(TeListBox2, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    AcceptSingleLine(TeLabeledEdit1);
    AcceptSingleLine(TeLabeledEdit2);
    connect(tefxButton3, &QPushButton::clicked, this, &TBuilderForm::BitBtn3Click);
    connect(tefxButton4, &QPushButton::clicked, this, &TBuilderForm::BitBtn2Click);
    connect(tefxButton5, &QPushButton::clicked, this, &TBuilderForm::TeButton21Click);
    OnListClick(TeListBox2, this, [this] { ListBox2Click(); });
    TePageControl1->addTab(TeTabSheet4, QStringLiteral("Security"));
}

}  // namespace quill
