#include "builder/app/BuilderForm.h"

#include "builder/app/MenuButton.h"

#include "package/ArchiveFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quill {

void TBuilderForm::CreateCompilationTab() {
    TeTabSheet8 = new QWidget;
    TeTabSheet8->setObjectName(QStringLiteral("TeTabSheet8"));
    auto* column = new QVBoxLayout(TeTabSheet8);
    column->setContentsMargins(10, 14, 10, 10);

    // "Select the [level] for eBook" reads as one sentence.
    auto* sentence = new QHBoxLayout;
    Label32 = new QLabel(QStringLiteral("Select the"), TeTabSheet8);
    Label32->setObjectName(QStringLiteral("Label32"));
    auto* levelButton = new TMenuButton(QString::fromLatin1(LevelTexts[BestLevelIndex]), TeTabSheet8);
    levelButton->SetPopup(TePopupMenu1);
    tefxButton16 = levelButton;
    tefxButton16->setObjectName(QStringLiteral("tefxButton16"));
    tefxButton16->setMinimumWidth(150);
    Label5 = new QLabel(QStringLiteral("for eBook"), TeTabSheet8);
    Label5->setObjectName(QStringLiteral("Label5"));
    sentence->addWidget(Label32);
    sentence->addWidget(tefxButton16);
    sentence->addWidget(Label5);
    sentence->addStretch(1);
    column->addLayout(sentence);
    connect(tefxButton16, &QPushButton::clicked, this, &TBuilderForm::Button4Click);

    auto* note = new QLabel(QStringLiteral("Create eBook writes one program file holding the listed pages, the "
                                          "options of every tab and the viewer. Best compression gives the "
                                          "smallest file; no compression builds fastest."),
                            TeTabSheet8);
    note->setObjectName(QStringLiteral("CompilationNote"));
    note->setWordWrap(true);
    column->addSpacing(12);
    column->addWidget(note);
    column->addSpacing(16);

    auto* build = new QHBoxLayout;
    tefxButton17 = new QPushButton(QStringLiteral("Create eBook"), TeTabSheet8);
    tefxButton17->setObjectName(QStringLiteral("tefxButton17"));
    tefxButton17->setMinimumSize(140, 36);
    Animate1 = new TAnimate(TeTabSheet8);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setAccessibleName(QStringLiteral("Copying files"));
    Animate1->setVisible(false);
    build->addWidget(tefxButton17);
    build->addWidget(Animate1);
    build->addStretch(1);
    column->addLayout(build);
    connect(tefxButton17, &QPushButton::clicked, this, &TBuilderForm::BitBtn4Click);

    Gauge1 = new QProgressBar(TeTabSheet8);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setVisible(false);
    column->addWidget(Gauge1);
    column->addStretch(1);
    TePageControl1->addTab(TeTabSheet8, QStringLiteral("Compilation"));
}

}  // namespace quill
