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

namespace quill {

void TBuilderForm::CreateOptionsTab() {
    TeTabSheet2 = new QWidget;
    TeTabSheet2->setObjectName(QStringLiteral("TeTabSheet2"));
    auto* grid = new QGridLayout(TeTabSheet2);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(14);

    const LabeledEdit title = MakeLabeledEdit(TeTabSheet2, "eBookTitle", QStringLiteral("eBook Title"));
    eBookTitle = title.Edit;
    grid->addWidget(title.Box, 0, 0);

    TeGroupBox2 = new QGroupBox(QStringLiteral("Custom about page setup"), TeTabSheet2);
    TeGroupBox2->setObjectName(QStringLiteral("TeGroupBox2"));
    auto* aboutLayout = new QVBoxLayout(TeGroupBox2);
    TeMemo1 = new QPlainTextEdit(TeGroupBox2);
    TeMemo1->setObjectName(QStringLiteral("TeMemo1"));
    TeMemo1->setAccessibleName(QStringLiteral("Custom about page setup"));
    TeMemo1->setTabChangesFocus(true);
    aboutLayout->addWidget(TeMemo1);
    grid->addWidget(TeGroupBox2, 1, 0);

    TeGroupBox1 = new QGroupBox(QStringLiteral("eBook window parameters"), TeTabSheet2);
    TeGroupBox1->setObjectName(QStringLiteral("TeGroupBox1"));
    auto* window = new QVBoxLayout(TeGroupBox1);
    auto* size = new QHBoxLayout;
    Label9 = new QLabel(QStringLiteral("Size:"), TeGroupBox1);
    Label9->setObjectName(QStringLiteral("Label9"));
    xwsize = new QLineEdit(QStringLiteral("800"), TeGroupBox1);
    xwsize->setObjectName(QStringLiteral("xwsize"));
    Label10 = new QLabel(QStringLiteral("X"), TeGroupBox1);
    Label10->setObjectName(QStringLiteral("Label10"));
    ywsize = new QLineEdit(QStringLiteral("600"), TeGroupBox1);
    ywsize->setObjectName(QStringLiteral("ywsize"));
    for (QLineEdit* edit : {xwsize, ywsize}) edit->setMaximumWidth(70);
    SetBuddy(Label9, xwsize);
    SetBuddy(Label10, ywsize);
    size->addWidget(Label9);
    size->addWidget(xwsize);
    size->addWidget(Label10);
    size->addWidget(ywsize);
    size->addStretch(1);
    window->addLayout(size);

    TeCheckBox1 = new QCheckBox(QStringLiteral("Maximized"), TeGroupBox1);
    TeCheckBox1->setObjectName(QStringLiteral("TeCheckBox1"));
    TeCheckBox2 = new QCheckBox(QStringLiteral("eBook resizable"), TeGroupBox1);
    TeCheckBox2->setObjectName(QStringLiteral("TeCheckBox2"));
    TeCheckBox3 = new QCheckBox(QStringLiteral("Enable context menu"), TeGroupBox1);
    TeCheckBox3->setObjectName(QStringLiteral("TeCheckBox3"));
    for (QCheckBox* box : {TeCheckBox1, TeCheckBox2, TeCheckBox3}) window->addWidget(box);
    window->addStretch(1);

    auto* icon = new QHBoxLayout;
    teButton3 = new QPushButton(QStringLiteral("Load eBook icon"), TeGroupBox1);
    teButton3->setObjectName(QStringLiteral("teButton3"));
    Image2 = new TPictureBox(TeGroupBox1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAccessibleName(QStringLiteral("eBook icon"));
    Image2->setFixedSize(38, 38);
    Image2->SetPicture(PictureBytes(QStringLiteral("ebook.ico")), "ICO");
    // "Maximized" has no click handler: only the project loader runs TeCheckBox1Click.
    connect(teButton3, &QPushButton::clicked, this, &TBuilderForm::TeButton3lick);
    icon->addWidget(teButton3);
    icon->addWidget(Image2);
    icon->addStretch(1);
    window->addLayout(icon);
    grid->addWidget(TeGroupBox1, 0, 1, 2, 1);

    for (QLineEdit* edit : {eBookTitle, xwsize, ywsize}) AcceptSingleLine(edit);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(1, 1);
    TePageControl1->addTab(TeTabSheet2, QStringLiteral("Options"));
}

}  // namespace quill
