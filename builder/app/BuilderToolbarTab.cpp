#include "builder/app/BuilderForm.h"

#include "builder/app/Pictures.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace quill::builder {

namespace {

// How each row of the tab is made, top to bottom. The preview button is named after the slot's
// glyph key and starts with the slot's default caption and glyph.
struct ToolRowDesign {
    int Slot;
    const char* CheckName;
    const char* EditName;
    const char* Role;  // what the ebook's button does, for assistive technology
    void (TBuilderForm::*CheckClick)();
    void (TBuilderForm::*EditChange)();
};

// clang-format off
constexpr ToolRowDesign RowDesigns[ToolSlots] = {
    {7, "TeCheckBox4",  "ebRegister", "Home",    &TBuilderForm::cbRegisterClick, &TBuilderForm::ebRegisterChange},
    {0, "TeCheckBox5",  "ebBack",     "Back",    &TBuilderForm::cbBackClick,     &TBuilderForm::ebBackChange},
    {1, "TeCheckBox6",  "ebForward",  "Forward", &TBuilderForm::cbForwardClick,  &TBuilderForm::ebForwardChange},
    {2, "TeCheckBox7",  "ebRefresh",  "Refresh", &TBuilderForm::cbRefreshClick,  &TBuilderForm::ebRefreshChange},
    {3, "TeCheckBox8",  "ebStop",     "Stop",    &TBuilderForm::cbStopClick,     &TBuilderForm::ebStopChange},
    {4, "TeCheckBox9",  "ebPrint",    "Print",   &TBuilderForm::cbPrintClick,    &TBuilderForm::ebPrintChange},
    {5, "TeCheckBox10", "ebSearch",   "Search",  &TBuilderForm::cbSearchClick,   &TBuilderForm::ebSearchChange},
    {6, "TeCheckBox11", "ebAbout",    "About",   &TBuilderForm::cbAboutClick,    &TBuilderForm::ebAboutChange},
};
// clang-format on

}  // namespace

void TBuilderForm::CreateToolbarTab() {
    Toolbar.TeTabSheet5 = Named<QWidget>("TeTabSheet5");
    auto* grid = new QGridLayout(Toolbar.TeTabSheet5);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setVerticalSpacing(3);

    auto* shownHeader = new QLabel(QStringLiteral("Shown"), Toolbar.TeTabSheet5);
    auto* buttonHeader = new QLabel(QStringLiteral("Button (click to load a 25 x 25 bitmap)"), Toolbar.TeTabSheet5);
    auto* captionHeader = new QLabel(QStringLiteral("Caption"), Toolbar.TeTabSheet5);
    for (QLabel* header : {shownHeader, buttonHeader, captionHeader})
        header->setStyleSheet(QStringLiteral("color: #4E5D73;"));
    grid->addWidget(shownHeader, 0, 0);
    grid->addWidget(buttonHeader, 0, 1, 1, 2);
    grid->addWidget(captionHeader, 0, 3);

    int line = 1;
    for (std::size_t i = 0; i < ToolSlots; ++i) {
        const ToolRowDesign& design = RowDesigns[i];
        const auto slot = static_cast<std::size_t>(design.Slot);
        const QString role = QString::fromLatin1(design.Role);
        const QString caption = QString::fromLatin1(DefaultToolCaptions[slot]);
        ToolbarRow& row = Toolbar.Rows[i];
        row.Slot = design.Slot;
        row.Check = Named<QCheckBox>(design.CheckName, Toolbar.TeTabSheet5);
        row.Check->setChecked(true);
        row.Check->setAccessibleName(QStringLiteral("Show the %1 button").arg(role));
        row.Button = Named<GlyphButton>(ToolbarGlyphKeys[slot], Toolbar.TeTabSheet5);
        row.Button->setText(caption);
        row.Button->SetGlyph(DefaultGlyph(ToolbarGlyphKeys[slot]));
        // Named after the picture it holds: its caption ("Next" for Forward) may be any button's.
        row.Button->setAccessibleName(QStringLiteral("%1 button picture").arg(role));
        row.Button->setAccessibleDescription(QStringLiteral("Click to load a 25 x 25 bitmap"));
        auto* roleLabel = new QLabel(role, Toolbar.TeTabSheet5);
        row.Edit = Named<QLineEdit>(design.EditName, caption, Toolbar.TeTabSheet5);
        row.Edit->setFixedWidth(121);
        AcceptSingleLine(row.Edit);
        row.Edit->setAccessibleName(QStringLiteral("%1 caption").arg(role));
        // The check box follows every change of its state, also one made by code, as does the
        // button's caption with the edit's text.
        connect(row.Check, &QCheckBox::toggled, this, design.CheckClick);
        connect(row.Edit, &QLineEdit::textChanged, this, design.EditChange);
        connect(row.Button, &GlyphButton::clicked, this, &TBuilderForm::TbBackClick);
        grid->addWidget(row.Check, line, 0, Qt::AlignHCenter);
        grid->addWidget(row.Button, line, 1);
        grid->addWidget(roleLabel, line, 2);
        grid->addWidget(row.Edit, line, 3);
        ++line;
    }
    grid->setColumnMinimumWidth(2, 70);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(line, 1);
    Frame.TePageControl1->addTab(Toolbar.TeTabSheet5, QStringLiteral("Toolbar"));
}

}  // namespace quill::builder
