/*
 * Builds the Options tab (the ebook title edit, the about-page memo and a group of window settings
 * with size edits, three check boxes and the icon loader with its preview) and keeps each control
 * in Options for the rest of the form. The controls sit on a two-column grid: the title is above
 * the memo on the left, and the window group spans both rows on the right. The finished page is
 * appended to Frame.TePageControl1, so that control must already exist, and the tab's place
 * follows the order in which the tab builders run.
 */
#include "builder/app/BuilderForm.h"

#include "builder/app/Pictures.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quill::builder {

void TBuilderForm::CreateOptionsTab() {
    // Made without a parent; addTab at the end gives the page its parent.
    Options.TeTabSheet2 = Named<QWidget>("TeTabSheet2");
    auto* grid = new QGridLayout(Options.TeTabSheet2);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(14);

    const LabeledEdit title = MakeLabeledEdit(Options.TeTabSheet2, "eBookTitle", QStringLiteral("eBook Title"));
    Options.eBookTitle = title.Edit;
    grid->addWidget(title.Box, 0, 0);

    Options.TeGroupBox2 =
        Named<QGroupBox>("TeGroupBox2", QStringLiteral("Custom about page setup"), Options.TeTabSheet2);
    auto* aboutLayout = new QVBoxLayout(Options.TeGroupBox2);
    Options.TeMemo1 = Named<QPlainTextEdit>("TeMemo1", Options.TeGroupBox2);
    Options.TeMemo1->setAccessibleName(QStringLiteral("Custom about page setup"));
    // Tab moves focus to the next control instead of typing a tab character into the memo.
    Options.TeMemo1->setTabChangesFocus(true);
    aboutLayout->addWidget(Options.TeMemo1);
    grid->addWidget(Options.TeGroupBox2, 1, 0);

    Options.TeGroupBox1 =
        Named<QGroupBox>("TeGroupBox1", QStringLiteral("eBook window parameters"), Options.TeTabSheet2);
    auto* window = new QVBoxLayout(Options.TeGroupBox1);
    auto* size = new QHBoxLayout;
    Options.Label9 = Named<QLabel>("Label9", QStringLiteral("Size:"), Options.TeGroupBox1);
    // The size edits start as the text 800 and 600; after AcceptSingleLine they take any one-line
    // text.
    Options.xwsize = Named<QLineEdit>("xwsize", QStringLiteral("800"), Options.TeGroupBox1);
    Options.Label10 = Named<QLabel>("Label10", QStringLiteral("X"), Options.TeGroupBox1);
    Options.ywsize = Named<QLineEdit>("ywsize", QStringLiteral("600"), Options.TeGroupBox1);
    for (QLineEdit* edit : {Options.xwsize, Options.ywsize}) edit->setMaximumWidth(70);
    // The labels become the edits' accessible names: xwsize is called "Size:" and ywsize "X".
    SetBuddy(Options.Label9, Options.xwsize);
    SetBuddy(Options.Label10, Options.ywsize);
    size->addWidget(Options.Label9);
    size->addWidget(Options.xwsize);
    size->addWidget(Options.Label10);
    size->addWidget(Options.ywsize);
    size->addStretch(1);
    window->addLayout(size);

    Options.TeCheckBox1 = Named<QCheckBox>("TeCheckBox1", QStringLiteral("Maximized"), Options.TeGroupBox1);
    Options.TeCheckBox2 = Named<QCheckBox>("TeCheckBox2", QStringLiteral("eBook resizable"), Options.TeGroupBox1);
    Options.TeCheckBox3 = Named<QCheckBox>("TeCheckBox3", QStringLiteral("Enable context menu"), Options.TeGroupBox1);
    for (QCheckBox* box : {Options.TeCheckBox1, Options.TeCheckBox2, Options.TeCheckBox3}) window->addWidget(box);
    window->addStretch(1);

    auto* icon = new QHBoxLayout;
    Options.teButton3 = Named<QPushButton>("teButton3", QStringLiteral("Load eBook icon"), Options.TeGroupBox1);
    Options.Image2 = Named<PictureBox>("Image2", Options.TeGroupBox1);
    Options.Image2->setAccessibleName(QStringLiteral("eBook icon"));
    Options.Image2->setFixedSize(38, 38);
    // SetPicture throws std::runtime_error when the bytes for ebook.ico do not decode as an ICO
    // picture, which stops the tab from being built.
    Options.Image2->SetPicture(PictureBytes(QStringLiteral("ebook.ico")), "ICO");
    // "Maximized" has no click handler: only the project loader runs TeCheckBox1Click.
    connect(Options.teButton3, &QPushButton::clicked, this, &TBuilderForm::TeButton3lick);
    icon->addWidget(Options.teButton3);
    icon->addWidget(Options.Image2);
    icon->addStretch(1);
    window->addLayout(icon);
    grid->addWidget(Options.TeGroupBox1, 0, 1, 2, 1);

    for (QLineEdit* edit : {Options.eBookTitle, Options.xwsize, Options.ywsize}) AcceptSingleLine(edit);
    // Column 0 gets three parts of the spare width to column 1's two, and row 1 takes the spare
    // height, so the memo grows with the window.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(1, 1);
    Frame.TePageControl1->addTab(Options.TeTabSheet2, QStringLiteral("Options"));
}

}  // namespace quill::builder
