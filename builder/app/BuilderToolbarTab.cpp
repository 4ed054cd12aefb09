#include "builder/app/BuilderForm.h"

#include "builder/app/Pictures.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace quill {

void TBuilderForm::CreateToolbarTab() {
    TeTabSheet5 = new QWidget;
    TeTabSheet5->setObjectName(QStringLiteral("TeTabSheet5"));
    auto* grid = new QGridLayout(TeTabSheet5);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setVerticalSpacing(3);

    struct Row {
        QCheckBox*& Check;
        const char* CheckName;
        TGlyphButton*& Button;
        const char* ButtonName;  // also the slot's glyph key
        QLineEdit*& Edit;
        const char* EditName;
        const char* Caption;
        void (TBuilderForm::*CheckClick)();
        void (TBuilderForm::*EditChange)();
    };
    const Row rows[] = {
        {TeCheckBox4, "TeCheckBox4", tbRegister, "tbRegister", ebRegister, "ebRegister", "Start",
         &TBuilderForm::cbRegisterClick, &TBuilderForm::ebRegisterChange},
        {TeCheckBox5, "TeCheckBox5", tbBack, "tbBack", ebBack, "ebBack", "Back",
         &TBuilderForm::cbBackClick, &TBuilderForm::ebBackChange},
        {TeCheckBox6, "TeCheckBox6", tbForward, "tbForward", ebForward, "ebForward", "Next",
         &TBuilderForm::cbForwardClick, &TBuilderForm::ebForwardChange},
        {TeCheckBox7, "TeCheckBox7", tbRefresh, "tbRefresh", ebRefresh, "ebRefresh", "Refresh",
         &TBuilderForm::cbRefreshClick, &TBuilderForm::ebRefreshChange},
        {TeCheckBox8, "TeCheckBox8", tbStop, "tbStop", ebStop, "ebStop", "Stop",
         &TBuilderForm::cbStopClick, &TBuilderForm::ebStopChange},
        {TeCheckBox9, "TeCheckBox9", tbPrint, "tbPrint", ebPrint, "ebPrint", "Print",
         &TBuilderForm::cbPrintClick, &TBuilderForm::ebPrintChange},
        {TeCheckBox10, "TeCheckBox10", tbSearch, "tbSearch", ebSearch, "ebSearch", "Search",
         &TBuilderForm::cbSearchClick, &TBuilderForm::ebSearchChange},
        {TeCheckBox11, "TeCheckBox11", tbAbout, "tbAbout", ebAbout, "ebAbout", "About",
         &TBuilderForm::cbAboutClick, &TBuilderForm::ebAboutChange},
    };
    const char* roles[] = {"Home", "Back", "Forward", "Refresh", "Stop", "Print", "Search", "About"};

    auto* shownHeader = new QLabel(QStringLiteral("Shown"), TeTabSheet5);
    auto* buttonHeader = new QLabel(QStringLiteral("Button (click to load a 25 x 25 bitmap)"), TeTabSheet5);
    auto* captionHeader = new QLabel(QStringLiteral("Caption"), TeTabSheet5);
    for (QLabel* header : {shownHeader, buttonHeader, captionHeader}) header->setStyleSheet(QStringLiteral("color: #4E5D73;"));
    grid->addWidget(shownHeader, 0, 0);
    grid->addWidget(buttonHeader, 0, 1, 1, 2);
    grid->addWidget(captionHeader, 0, 3);

    int line = 1;
    int role = 0;
    for (const Row& row : rows) {
        row.Check = new QCheckBox(TeTabSheet5);
        row.Check->setObjectName(QString::fromLatin1(row.CheckName));
        row.Check->setChecked(true);
        row.Check->setAccessibleName(QStringLiteral("Show the %1 button").arg(QString::fromLatin1(roles[role])));
        row.Button = new TGlyphButton(TeTabSheet5);
        row.Button->setObjectName(QString::fromLatin1(row.ButtonName));
        row.Button->setText(QString::fromLatin1(row.Caption));
        row.Button->SetGlyph(DefaultGlyph(row.ButtonName));
        // Named after the picture it holds: its caption ("Next" for Forward) may be any button's.
        row.Button->setAccessibleName(QStringLiteral("%1 button picture").arg(QString::fromLatin1(roles[role])));
        row.Button->setAccessibleDescription(QStringLiteral("Click to load a 25 x 25 bitmap"));
        auto* roleLabel = new QLabel(QString::fromLatin1(roles[role]), TeTabSheet5);
        row.Edit = new QLineEdit(QString::fromLatin1(row.Caption), TeTabSheet5);
        row.Edit->setObjectName(QString::fromLatin1(row.EditName));
        row.Edit->setFixedWidth(121);
        AcceptSingleLine(row.Edit);
        row.Edit->setAccessibleName(QStringLiteral("%1 caption").arg(QString::fromLatin1(roles[role])));
        // The check box follows every change of its state, also one made by code, as does the
        // button's caption with the edit's text.
        connect(row.Check, &QCheckBox::toggled, this, row.CheckClick);
        connect(row.Edit, &QLineEdit::textChanged, this, row.EditChange);
        connect(row.Button, &TGlyphButton::clicked, this, &TBuilderForm::TbBackClick);
        grid->addWidget(row.Check, line, 0, Qt::AlignHCenter);
        grid->addWidget(row.Button, line, 1);
        grid->addWidget(roleLabel, line, 2);
        grid->addWidget(row.Edit, line, 3);
        ++line;
        ++role;
    }
    grid->setColumnMinimumWidth(2, 70);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(line, 1);
    TePageControl1->addTab(TeTabSheet5, QStringLiteral("Toolbar"));
}

}  // namespace quill
