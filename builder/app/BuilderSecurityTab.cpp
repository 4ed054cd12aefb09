/*
 * Builds the Security tab and keeps its controls in Security: user name and password edits, a
 * Generate button beside the password, Add and Delete buttons, a note and the user list.
 * LayOutListTab arranges them and gives the page its grid. The buttons and list clicks go to the
 * form's handlers, and the page is appended to Frame.TePageControl1 after the tabs added before
 * it.
 */
#include "builder/app/BuilderForm.h"

#include "builder/app/ListBoxItems.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quill::builder {

void TBuilderForm::CreateSecurityTab() {
    Security.TeTabSheet4 = Named<QWidget>("TeTabSheet4");
    // It has no parent yet; LayOutListTab appends the buttons and note below the edits and puts
    // this layout into the page's grid.
    auto* left = new QVBoxLayout;
    // The edits take the object names TeLabeledEdit1 and TeLabeledEdit2, the keys their tooltips
    // are listed under.
    const LabeledEdit user = MakeLabeledEdit(Security.TeTabSheet4, "TeLabeledEdit1", QStringLiteral("User name/ID"));
    Security.TeLabeledEdit1 = user.Edit;
    const LabeledEdit password =
        MakeLabeledEdit(Security.TeTabSheet4, "TeLabeledEdit2", QStringLiteral("Password/serial"));
    Security.TeLabeledEdit2 = password.Edit;
    Security.tefxButton5 = Named<QPushButton>("tefxButton5", QStringLiteral("Generate"), Security.TeTabSheet4);
    auto* passwordRow = new QGridLayout;
    passwordRow->addWidget(password.Box, 0, 0);
    // The button is aligned to the bottom of its cell, so it lines up with the password edit
    // rather than with the label above it.
    passwordRow->addWidget(Security.tefxButton5, 0, 1, Qt::AlignBottom);
    Security.tefxButton3 =
        Named<QPushButton>("tefxButton3", QStringLiteral("Add user/Change user"), Security.TeTabSheet4);
    Security.tefxButton4 = Named<QPushButton>("tefxButton4", QStringLiteral("Delete user"), Security.TeTabSheet4);
    auto* note = Named<QLabel>("SecurityNote",
                               QStringLiteral("When the list holds users, the eBook asks the reader for a user name "
                                              "and password before it shows any page."),
                               Security.TeTabSheet4);
    left->addWidget(user.Box);
    left->addLayout(passwordRow);
    auto* listLabel = Named<QLabel>("UserListLabel", QStringLiteral("Users"), Security.TeTabSheet4);
    Security.TeListBox2 = Named<QListWidget>("TeListBox2", Security.TeTabSheet4);
    LayOutListTab(Security.TeTabSheet4, left, Security.tefxButton3, Security.tefxButton4, note, listLabel,
                  Security.TeListBox2);
    AcceptSingleLine(Security.TeLabeledEdit1);
    AcceptSingleLine(Security.TeLabeledEdit2);
    connect(Security.tefxButton3, &QPushButton::clicked, this, &TBuilderForm::BitBtn3Click);
    connect(Security.tefxButton4, &QPushButton::clicked, this, &TBuilderForm::BitBtn2Click);
    connect(Security.tefxButton5, &QPushButton::clicked, this, &TBuilderForm::TeButton21Click);
    // A click on the user list runs ListBox2Click through OnListClick.
    OnListClick(Security.TeListBox2, this, [this] { ListBox2Click(); });
    Frame.TePageControl1->addTab(Security.TeTabSheet4, QStringLiteral("Security"));
}

}  // namespace quill::builder
