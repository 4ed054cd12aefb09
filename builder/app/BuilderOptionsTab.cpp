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
    Options.TeTabSheet2 = new QWidget;
    Options.TeTabSheet2->setObjectName(QStringLiteral("TeTabSheet2"));
    auto* grid = new QGridLayout(Options.TeTabSheet2);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(14);

    const LabeledEdit title = MakeLabeledEdit(Options.TeTabSheet2, "eBookTitle", QStringLiteral("eBook Title"));
    Options.eBookTitle = title.Edit;
    grid->addWidget(title.Box, 0, 0);

    Options.TeGroupBox2 = new QGroupBox(QStringLiteral("Custom about page setup"), Options.TeTabSheet2);
    Options.TeGroupBox2->setObjectName(QStringLiteral("TeGroupBox2"));
    auto* aboutLayout = new QVBoxLayout(Options.TeGroupBox2);
    Options.TeMemo1 = new QPlainTextEdit(Options.TeGroupBox2);
    Options.TeMemo1->setObjectName(QStringLiteral("TeMemo1"));
    Options.TeMemo1->setAccessibleName(QStringLiteral("Custom about page setup"));
    Options.TeMemo1->setTabChangesFocus(true);
    aboutLayout->addWidget(Options.TeMemo1);
    grid->addWidget(Options.TeGroupBox2, 1, 0);

    Options.TeGroupBox1 = new QGroupBox(QStringLiteral("eBook window parameters"), Options.TeTabSheet2);
    Options.TeGroupBox1->setObjectName(QStringLiteral("TeGroupBox1"));
    auto* window = new QVBoxLayout(Options.TeGroupBox1);
    auto* size = new QHBoxLayout;
    Options.Label9 = new QLabel(QStringLiteral("Size:"), Options.TeGroupBox1);
    Options.Label9->setObjectName(QStringLiteral("Label9"));
    Options.xwsize = new QLineEdit(QStringLiteral("800"), Options.TeGroupBox1);
    Options.xwsize->setObjectName(QStringLiteral("xwsize"));
    Options.Label10 = new QLabel(QStringLiteral("X"), Options.TeGroupBox1);
    Options.Label10->setObjectName(QStringLiteral("Label10"));
    Options.ywsize = new QLineEdit(QStringLiteral("600"), Options.TeGroupBox1);
    Options.ywsize->setObjectName(QStringLiteral("ywsize"));
    for (QLineEdit* edit : {Options.xwsize, Options.ywsize}) edit->setMaximumWidth(70);
    SetBuddy(Options.Label9, Options.xwsize);
    SetBuddy(Options.Label10, Options.ywsize);
    size->addWidget(Options.Label9);
    size->addWidget(Options.xwsize);
    size->addWidget(Options.Label10);
    size->addWidget(Options.ywsize);
    size->addStretch(1);
    window->addLayout(size);

    Options.TeCheckBox1 = new QCheckBox(QStringLiteral("Maximized"), Options.TeGroupBox1);
    Options.TeCheckBox1->setObjectName(QStringLiteral("TeCheckBox1"));
    Options.TeCheckBox2 = new QCheckBox(QStringLiteral("eBook resizable"), Options.TeGroupBox1);
    Options.TeCheckBox2->setObjectName(QStringLiteral("TeCheckBox2"));
    Options.TeCheckBox3 = new QCheckBox(QStringLiteral("Enable context menu"), Options.TeGroupBox1);
    Options.TeCheckBox3->setObjectName(QStringLiteral("TeCheckBox3"));
    for (QCheckBox* box : {Options.TeCheckBox1, Options.TeCheckBox2, Options.TeCheckBox3}) window->addWidget(box);
    window->addStretch(1);

    auto* icon = new QHBoxLayout;
    Options.teButton3 = new QPushButton(QStringLiteral("Load eBook icon"), Options.TeGroupBox1);
    Options.teButton3->setObjectName(QStringLiteral("teButton3"));
    Options.Image2 = new PictureBox(Options.TeGroupBox1);
    Options.Image2->setObjectName(QStringLiteral("Image2"));
    Options.Image2->setAccessibleName(QStringLiteral("eBook icon"));
    Options.Image2->setFixedSize(38, 38);
    Options.Image2->SetPicture(PictureBytes(QStringLiteral("ebook.ico")), "ICO");
    // "Maximized" has no click handler: only the project loader runs TeCheckBox1Click.
    connect(Options.teButton3, &QPushButton::clicked, this, &TBuilderForm::TeButton3lick);
    icon->addWidget(Options.teButton3);
    icon->addWidget(Options.Image2);
    icon->addStretch(1);
    window->addLayout(icon);
    grid->addWidget(Options.TeGroupBox1, 0, 1, 2, 1);

    for (QLineEdit* edit : {Options.eBookTitle, Options.xwsize, Options.ywsize}) AcceptSingleLine(edit);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(1, 1);
    Frame.TePageControl1->addTab(Options.TeTabSheet2, QStringLiteral("Options"));
}

}  // namespace quill::builder
