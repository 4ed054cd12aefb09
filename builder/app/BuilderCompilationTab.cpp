/*
 * Builds the Compilation tab as one column. A sentence row holds the compression level button
 * between two labels, followed by a note, the Create eBook button with the clip beside it, and the
 * progress gauge below. The clip and gauge start hidden; the eBook build's BuildBusy shows them
 * while it writes. The level button is handed TePopupMenu1 here, so the menus must already be made
 * when this runs.
 */
#include "builder/app/BuilderForm.h"

#include "builder/app/MenuButton.h"

#include "package/ArchiveFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quill::builder {

void TBuilderForm::CreateCompilationTab() {
    Compilation.TeTabSheet8 = Named<QWidget>("TeTabSheet8");
    auto* column = new QVBoxLayout(Compilation.TeTabSheet8);
    column->setContentsMargins(10, 14, 10, 10);

    // "Select the [level] for eBook" reads as one sentence.
    auto* sentence = new QHBoxLayout;
    Compilation.Label32 = Named<QLabel>("Label32", QStringLiteral("Select the"), Compilation.TeTabSheet8);
    auto* levelButton =
        Named<MenuButton>("tefxButton16", QString::fromLatin1(LevelTexts[BestLevelIndex]), Compilation.TeTabSheet8);
    // The popup is read at this moment; a menu made later would not reach the button.
    levelButton->SetPopup(Compilation.TePopupMenu1);
    Compilation.tefxButton16 = levelButton;
    Compilation.tefxButton16->setMinimumWidth(150);
    Compilation.Label5 = Named<QLabel>("Label5", QStringLiteral("for eBook"), Compilation.TeTabSheet8);
    sentence->addWidget(Compilation.Label32);
    sentence->addWidget(Compilation.tefxButton16);
    sentence->addWidget(Compilation.Label5);
    sentence->addStretch(1);
    column->addLayout(sentence);
    // A click on the level button goes to Button4Click.
    connect(Compilation.tefxButton16, &QPushButton::clicked, this, &TBuilderForm::Button4Click);

    auto* note = Named<QLabel>("CompilationNote",
                               QStringLiteral("Create eBook writes one program file holding the listed pages, the "
                                              "options of every tab and the viewer. Best compression gives the "
                                              "smallest file; no compression builds fastest."),
                               Compilation.TeTabSheet8);
    note->setWordWrap(true);
    column->addSpacing(12);
    column->addWidget(note);
    column->addSpacing(16);

    auto* build = new QHBoxLayout;
    Compilation.tefxButton17 =
        Named<QPushButton>("tefxButton17", QStringLiteral("Create eBook"), Compilation.TeTabSheet8);
    Compilation.tefxButton17->setMinimumSize(140, 36);
    // The clip BuildBusy plays beside the button during an eBook build.
    Compilation.Animate1 = Named<TAnimate>("Animate1", Compilation.TeTabSheet8);
    Compilation.Animate1->setAccessibleName(QStringLiteral("Copying files"));
    // Hidden until BuildBusy shows it, and hidden again by End.
    Compilation.Animate1->setVisible(false);
    build->addWidget(Compilation.tefxButton17);
    build->addWidget(Compilation.Animate1);
    build->addStretch(1);
    column->addLayout(build);
    // Create eBook runs the eBook build in BuildHandlers.cpp.
    connect(Compilation.tefxButton17, &QPushButton::clicked, this, &TBuilderForm::BitBtn4Click);

    Compilation.Gauge1 = Named<QProgressBar>("Gauge1", Compilation.TeTabSheet8);
    // The range 0 to 100 fits the percent that ShowProgress passes on from the build.
    Compilation.Gauge1->setRange(0, 100);
    // Shown only while an eBook is written, like the clip.
    Compilation.Gauge1->setVisible(false);
    column->addWidget(Compilation.Gauge1);
    column->addStretch(1);
    Frame.TePageControl1->addTab(Compilation.TeTabSheet8, QStringLiteral("Compilation"));
}

}  // namespace quill::builder
