#include "builder/app/BuilderForm.h"

#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace quill {

void TBuilderForm::CreateFilesTab() {
    TeTabSheet3 = new QWidget;
    TeTabSheet3->setObjectName(QStringLiteral("TeTabSheet3"));
    auto* grid = new QGridLayout(TeTabSheet3);
    grid->setContentsMargins(10, 10, 10, 10);

    auto* treeLabel = new QLabel(QStringLiteral("Folder"), TeTabSheet3);
    treeLabel->setObjectName(QStringLiteral("FolderTreeLabel"));
    FolderModel = new QFileSystemModel(this);
    FolderModel->setObjectName(QStringLiteral("FolderModel"));
    FolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FolderModel->setReadOnly(true);
    FolderModel->setRootPath(QDir::rootPath());
    TeShellTreeView1 = new QTreeView(TeTabSheet3);
    TeShellTreeView1->setObjectName(QStringLiteral("TeShellTreeView1"));
    TeShellTreeView1->setModel(FolderModel);
    TeShellTreeView1->setRootIndex(FolderModel->index(QDir::rootPath()));
    TeShellTreeView1->setHeaderHidden(true);
    for (int column = 1; column < FolderModel->columnCount(); ++column) TeShellTreeView1->hideColumn(column);
    // Long folder names show whole: the column is as wide as the widest name shown, and the
    // tree scrolls sideways when that is wider than the tree.
    TeShellTreeView1->header()->setStretchLastSection(false);
    TeShellTreeView1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TeShellTreeView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TeShellTreeView1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    TeShellTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    const QModelIndex home = FolderModel->index(QDir::homePath());
    for (QModelIndex parent = home.parent(); parent.isValid(); parent = parent.parent()) TeShellTreeView1->expand(parent);
    TeShellTreeView1->setCurrentIndex(home);
    SetBuddy(treeLabel, TeShellTreeView1);
    grid->addWidget(treeLabel, 0, 0);
    grid->addWidget(TeShellTreeView1, 1, 0, 2, 1);

    auto* middle = new QVBoxLayout;
    teButton5 = new QPushButton(QStringLiteral("Create list"), TeTabSheet3);
    teButton5->setObjectName(QStringLiteral("teButton5"));
    teButton6 = new QPushButton(QStringLiteral("Remove >"), TeTabSheet3);
    teButton6->setObjectName(QStringLiteral("teButton6"));
    tefxButton2 = new QPushButton(QStringLiteral("Assign start page"), TeTabSheet3);
    tefxButton2->setObjectName(QStringLiteral("tefxButton2"));
    TeGroupBox3 = new QGroupBox(QStringLiteral(" Order "), TeTabSheet3);
    TeGroupBox3->setObjectName(QStringLiteral("TeGroupBox3"));
    auto* order = new QVBoxLayout(TeGroupBox3);
    tefxButton1 = new QPushButton(QStringLiteral("Up"), TeGroupBox3);
    tefxButton1->setObjectName(QStringLiteral("tefxButton1"));
    teButton23 = new QPushButton(QStringLiteral("Down"), TeGroupBox3);
    teButton23->setObjectName(QStringLiteral("teButton23"));
    order->addWidget(tefxButton1);
    order->addWidget(teButton23);
    middle->addSpacing(18);
    middle->addWidget(teButton5);
    middle->addWidget(teButton6);
    middle->addSpacing(10);
    middle->addWidget(tefxButton2);
    middle->addSpacing(10);
    middle->addWidget(TeGroupBox3);
    middle->addStretch(1);
    grid->addLayout(middle, 1, 1, 2, 1);

    auto* pagesLabel = new QLabel(QStringLiteral("Pages in build order"), TeTabSheet3);
    pagesLabel->setObjectName(QStringLiteral("PageListLabel"));
    TeListBox1 = new TDragListBox(TeTabSheet3);
    TeListBox1->setObjectName(QStringLiteral("TeListBox1"));
    SetBuddy(pagesLabel, TeListBox1);
    grid->addWidget(pagesLabel, 0, 2);
    grid->addWidget(TeListBox1, 1, 2);

    auto* facts = new QGridLayout;
    Label2 = new QLabel(QStringLiteral("Root:"), TeTabSheet3);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label7 = new QLabel(QStringLiteral("Total size:"), TeTabSheet3);
    Label7->setObjectName(QStringLiteral("Label7"));
    auto* startCaption = new QLabel(QStringLiteral("Start page:"), TeTabSheet3);
    startCaption->setObjectName(QStringLiteral("StartPageCaption"));
    TeLabel1 = new QLabel(QStringLiteral("index.htm"), TeTabSheet3);
    TeLabel1->setObjectName(QStringLiteral("TeLabel1"));
    TeLabel1->setStyleSheet(QStringLiteral("font-weight: bold;"));
    facts->addWidget(Label2, 0, 0, 1, 2);
    facts->addWidget(Label7, 1, 0, 1, 2);
    facts->addWidget(startCaption, 2, 0);
    facts->addWidget(TeLabel1, 2, 1);
    facts->setColumnStretch(1, 1);
    grid->addLayout(facts, 2, 2);

    grid->setColumnStretch(0, 5);
    grid->setColumnStretch(2, 6);
    grid->setRowStretch(1, 1);

    connect(teButton5, &QPushButton::clicked, this, &TBuilderForm::Button1Click);
    connect(teButton6, &QPushButton::clicked, this, &TBuilderForm::Button8Click);
    connect(tefxButton1, &QPushButton::clicked, this, &TBuilderForm::TeButton22Click);
    connect(teButton23, &QPushButton::clicked, this, &TBuilderForm::TeButton23Click);
    connect(tefxButton2, &QPushButton::clicked, this, &TBuilderForm::BitBtn1Click);
    TeListBox1->AcceptDrag = [this] { return ListBox1DragOver(); };
    connect(TeListBox1, &TDragListBox::dragStarted, this, &TBuilderForm::ListBox1StartDrag);
    connect(TeListBox1, &TDragListBox::dragEnded, this, &TBuilderForm::ListBox1EndDrag);
    TePageControl1->addTab(TeTabSheet3, QStringLiteral("Files"));
}

}  // namespace quill
