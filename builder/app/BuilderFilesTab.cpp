/*
 * Builds the Files tab, with a folder tree on the left, a column of page-list buttons in the
 * middle, and on the right the page list with root, total-size and start-page labels under it.
 * Every widget is stored in the Files group so that handlers in other files can reach it. Each
 * button's click goes to a TBuilderForm slot, and the page list asks ListBox1DragOver whether to
 * accept a drag and reports drag start and end to the ListBox1 drag handlers. The tab is added to
 * the page control last, so its index follows the tabs made before it; the constructor makes
 * Options first, which puts Files at index 1.
 */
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

namespace quill::builder {

void TBuilderForm::CreateFilesTab() {
    Files.TeTabSheet3 = Named<QWidget>("TeTabSheet3");
    auto* grid = new QGridLayout(Files.TeTabSheet3);
    grid->setContentsMargins(10, 10, 10, 10);

    auto* treeLabel = Named<QLabel>("FolderTreeLabel", QStringLiteral("Folder"), Files.TeTabSheet3);
    Files.FolderModel = Named<QFileSystemModel>("FolderModel", this);
    // Only folders and drives are listed, with no "." or ".." entries. The model is read-only, so
    // the tree cannot rename or move folders.
    Files.FolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    Files.FolderModel->setReadOnly(true);
    // The model watches from the file-system root, and the view's root index is set to the same
    // path, so every folder can be reached from the tree.
    Files.FolderModel->setRootPath(QDir::rootPath());
    Files.TeShellTreeView1 = Named<QTreeView>("TeShellTreeView1", Files.TeTabSheet3);
    Files.TeShellTreeView1->setModel(Files.FolderModel);
    Files.TeShellTreeView1->setRootIndex(Files.FolderModel->index(QDir::rootPath()));
    Files.TeShellTreeView1->setHeaderHidden(true);
    // Column 0 holds the names; QFileSystemModel's later columns (size, type, date) are hidden so
    // that only names show.
    for (int column = 1; column < Files.FolderModel->columnCount(); ++column)
        Files.TeShellTreeView1->hideColumn(column);
    // Long folder names show whole: the column is as wide as the widest name shown, and the
    // tree scrolls sideways when that is wider than the tree.
    Files.TeShellTreeView1->header()->setStretchLastSection(false);
    Files.TeShellTreeView1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Files.TeShellTreeView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Files.TeShellTreeView1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // At most one folder can be selected at a time.
    Files.TeShellTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Opens the tree at the home folder by expanding each ancestor, from its parent up to the
    // root. For a home of /home/ann, /home is expanded and then /, which makes the current item
    // visible.
    const QModelIndex home = Files.FolderModel->index(QDir::homePath());
    for (QModelIndex parent = home.parent(); parent.isValid(); parent = parent.parent())
        Files.TeShellTreeView1->expand(parent);
    Files.TeShellTreeView1->setCurrentIndex(home);
    SetBuddy(treeLabel, Files.TeShellTreeView1);
    grid->addWidget(treeLabel, 0, 0);
    // The tree spans rows 1 and 2 of column 0, so it runs beside both the page list and the facts
    // block below it.
    grid->addWidget(Files.TeShellTreeView1, 1, 0, 2, 1);

    // The button column spans rows 1 and 2 of grid column 1. The closing stretch keeps the buttons
    // packed at the top.
    auto* middle = new QVBoxLayout;
    Files.teButton5 = Named<QPushButton>("teButton5", QStringLiteral("Create list"), Files.TeTabSheet3);
    Files.teButton6 = Named<QPushButton>("teButton6", QStringLiteral("Remove >"), Files.TeTabSheet3);
    Files.tefxButton2 = Named<QPushButton>("tefxButton2", QStringLiteral("Assign start page"), Files.TeTabSheet3);
    Files.TeGroupBox3 = Named<QGroupBox>("TeGroupBox3", QStringLiteral(" Order "), Files.TeTabSheet3);
    auto* order = new QVBoxLayout(Files.TeGroupBox3);
    Files.tefxButton1 = Named<QPushButton>("tefxButton1", QStringLiteral("Up"), Files.TeGroupBox3);
    Files.teButton23 = Named<QPushButton>("teButton23", QStringLiteral("Down"), Files.TeGroupBox3);
    order->addWidget(Files.tefxButton1);
    order->addWidget(Files.teButton23);
    middle->addSpacing(18);
    middle->addWidget(Files.teButton5);
    middle->addWidget(Files.teButton6);
    middle->addSpacing(10);
    middle->addWidget(Files.tefxButton2);
    middle->addSpacing(10);
    middle->addWidget(Files.TeGroupBox3);
    middle->addStretch(1);
    grid->addLayout(middle, 1, 1, 2, 1);

    auto* pagesLabel = Named<QLabel>("PageListLabel", QStringLiteral("Pages in build order"), Files.TeTabSheet3);
    // The page list, in build order; per the header, FilePaths holds each item's full path in this
    // same order.
    Files.TeListBox1 = Named<DragListBox>("TeListBox1", Files.TeTabSheet3);
    SetBuddy(pagesLabel, Files.TeListBox1);
    grid->addWidget(pagesLabel, 0, 2);
    grid->addWidget(Files.TeListBox1, 1, 2);

    auto* facts = new QGridLayout;
    Files.Label2 = Named<QLabel>("Label2", QStringLiteral("Root:"), Files.TeTabSheet3);
    // The root text can be selected with the mouse so that the path can be copied.
    Files.Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Files.Label7 = Named<QLabel>("Label7", QStringLiteral("Total size:"), Files.TeTabSheet3);
    auto* startCaption = Named<QLabel>("StartPageCaption", QStringLiteral("Start page:"), Files.TeTabSheet3);
    // Shows "index.htm" in bold as the start page until it is changed.
    Files.TeLabel1 = Named<QLabel>("TeLabel1", QStringLiteral("index.htm"), Files.TeTabSheet3);
    Files.TeLabel1->setStyleSheet(QStringLiteral("font-weight: bold;"));
    facts->addWidget(Files.Label2, 0, 0, 1, 2);
    facts->addWidget(Files.Label7, 1, 0, 1, 2);
    facts->addWidget(startCaption, 2, 0);
    facts->addWidget(Files.TeLabel1, 2, 1);
    // Column 1 takes the spare width, so a long start-page name gets the room beside its caption.
    facts->setColumnStretch(1, 1);
    grid->addLayout(facts, 2, 2);

    // Extra width goes 5:6 to the tree and the page list, and the button column keeps its natural
    // width. Only row 1 stretches, so the tree and list grow taller while the facts block stays
    // its own height.
    grid->setColumnStretch(0, 5);
    grid->setColumnStretch(2, 6);
    grid->setRowStretch(1, 1);

    connect(Files.teButton5, &QPushButton::clicked, this, &TBuilderForm::Button1Click);
    connect(Files.teButton6, &QPushButton::clicked, this, &TBuilderForm::Button8Click);
    connect(Files.tefxButton1, &QPushButton::clicked, this, &TBuilderForm::TeButton22Click);
    connect(Files.teButton23, &QPushButton::clicked, this, &TBuilderForm::TeButton23Click);
    connect(Files.tefxButton2, &QPushButton::clicked, this, &TBuilderForm::BitBtn1Click);
    // The list calls this callback to decide whether to accept a drag; the answer is
    // ListBox1DragOver's.
    Files.TeListBox1->AcceptDrag = [this] { return ListBox1DragOver(); };
    connect(Files.TeListBox1, &DragListBox::dragStarted, this, &TBuilderForm::ListBox1StartDrag);
    connect(Files.TeListBox1, &DragListBox::dragEnded, this, &TBuilderForm::ListBox1EndDrag);
    // The tab's index equals the number of tabs added before it.
    Frame.TePageControl1->addTab(Files.TeTabSheet3, QStringLiteral("Files"));
}

}  // namespace quill::builder
