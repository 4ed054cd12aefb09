#include "branding/app/BrandingWindow.h"

#include "branding/app/PasswordDialog.h"
#include "branding/core/ArchiveFinder.h"
#include "branding/core/BrandedCopy.h"
#include "package/OutputFile.h"
#include "package/PasswordVerifier.h"
#include "platform/ErrorGuard.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/MessagePump.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quill::branding {

TForm1* BrandingWindow = nullptr;

namespace {

const QString ExeFilter = QStringLiteral("Exe module|*.exe");
const QString NoFileChosen = QStringLiteral("*.exe");

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    BuildControls();
    FormCreate();
    if (BrandingWindow == nullptr) BrandingWindow = this;
}

TForm1::~TForm1() {
    FormDestroy();
    if (BrandingWindow == this) BrandingWindow = nullptr;
}

void TForm1::BuildControls() {
    setWindowTitle(QStringLiteral("Orvane for eBook reader"));
    setFixedSize(526, 357);

    TeMenuBar1 = menuBar();
    Orvane2 = TeMenuBar1->addMenu(QStringLiteral("Orvane"));
    OpeneBook2 = Orvane2->addAction(QStringLiteral("Open eBook"));
    Saveasbranded1 = Orvane2->addAction(QStringLiteral("Save as branded"));
    Saveasbranded1->setEnabled(false);
    N1 = Orvane2->addSeparator();
    Close2 = Orvane2->addAction(QStringLiteral("Close"));

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    TePanel1 = new QWidget(central);
    outer->addWidget(TePanel1, 1);

    BeforeBrandingLabel = new QLabel(QStringLiteral("Before Branding:"), TePanel1);
    TeLabeledEdit1 = new QLineEdit(TePanel1);
    AfterBrandingLabel = new QLabel(QStringLiteral("After Branding:"), TePanel1);
    TeLabeledEdit2 = new QLineEdit(TePanel1);
    BeforeBrandingLabel->setBuddy(TeLabeledEdit1);
    AfterBrandingLabel->setBuddy(TeLabeledEdit2);
    TeLabeledEdit1->setAccessibleName(BeforeBrandingLabel->text());
    TeLabeledEdit2->setAccessibleName(AfterBrandingLabel->text());

    TePanel2 = new QFrame(TePanel1);
    TePanel2->setFrameShape(QFrame::StyledPanel);
    TeRadioButton1 = new QRadioButton(QStringLiteral("Full rrovudoda"), TePanel2);
    TeRadioButton2 = new QRadioButton(QStringLiteral("Light Daruravor"), TePanel2);
    TeRadioButton1->setChecked(true);
    TeRadioButton1->setEnabled(false);
    TeRadioButton2->setEnabled(false);
    auto* modes = new QVBoxLayout(TePanel2);
    modes->addWidget(TeRadioButton1);
    modes->addWidget(TeRadioButton2);

    TeCheckBox1 = new QCheckBox(QStringLiteral("Branding is case sensitive"), TePanel1);
    tefxButton1 = new QPushButton(QStringLiteral("Add/Update"), TePanel1);
    tefxButton2 = new QPushButton(QStringLiteral("Remove"), TePanel1);
    tefxButton3 = new QPushButton(QStringLiteral("Reset all the list"), TePanel1);
    TeLabel1 = new QLabel(QStringLiteral("Branding List:"), TePanel1);
    TeListBox1 = new QListWidget(TePanel1);
    TeListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    TeLabel1->setBuddy(TeListBox1);
    TeListBox1->setAccessibleName(TeLabel1->text());

    auto* edits = new QGridLayout;
    edits->addWidget(BeforeBrandingLabel, 0, 0);
    edits->addWidget(AfterBrandingLabel, 0, 1);
    edits->addWidget(TeLabeledEdit1, 1, 0);
    edits->addWidget(TeLabeledEdit2, 1, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(edits, 1);
    top->addWidget(TePanel2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(TeCheckBox1);
    buttons->addStretch();
    buttons->addWidget(tefxButton1);
    buttons->addWidget(tefxButton2);
    buttons->addWidget(tefxButton3);
    auto* panel = new QVBoxLayout(TePanel1);
    panel->addLayout(top);
    panel->addLayout(buttons);
    panel->addWidget(TeLabel1);
    panel->addWidget(TeListBox1, 1);

    TePanel3 = new QFrame(central);
    TePanel3->setObjectName(QStringLiteral("StatusPanel"));
    TeLabel2 = new QLabel(TePanel3);
    TeLabel2->setStyleSheet(QStringLiteral("color: white;"));
    auto* status = new QHBoxLayout(TePanel3);
    status->setContentsMargins(6, 2, 6, 2);
    status->addWidget(TeLabel2);
    outer->addWidget(TePanel3);
    setCentralWidget(central);

    auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { Guarded(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(OpeneBook2, &QAction::triggered, this, guarded(&TForm1::OpenEbook1Click));
    connect(Saveasbranded1, &QAction::triggered, this, [this] { RunSave(); });
    connect(Close2, &QAction::triggered, this, guarded(&TForm1::Close1Click));
    connect(tefxButton1, &QPushButton::clicked, this, guarded(&TForm1::SpeedButton1Click));
    connect(tefxButton2, &QPushButton::clicked, this, guarded(&TForm1::SpeedButton2Click));
    connect(tefxButton3, &QPushButton::clicked, this, guarded(&TForm1::SpeedButton3Click));
    connect(TeListBox1, &QListWidget::itemClicked, this, guarded(&TForm1::ListBox1Click));
    connect(TeRadioButton1, &QRadioButton::clicked, this, guarded(&TForm1::RadioButton1Click));
    connect(TeRadioButton2, &QRadioButton::clicked, this, guarded(&TForm1::RadioButton2Click));
}

void TForm1::SetStatus(const QString& text) {
    TeLabel2->setText(text);
    TeLabel2->repaint();
}

void TForm1::AppendTags() {
    for (const std::string& tag : branderSetup_.Tags) TeListBox1->addItem(FromAnsi(tag + "->"));
}

void TForm1::FormCreate() {
    brandList_.clear();
    branderSetup_ = ReadToolSettings(OwnResources, OwnResourcesLength);
    AppendTags();
    if (branderSetup_.Light) {
        TeRadioButton2->setChecked(true);
        RadioButton2Click();
    }
}

void TForm1::FormActivate() {
    if (branderSetup_.Password.empty()) return;
    TForm2 dialog;
    PasswordDialog = &dialog;
    for (;;) {
        RunPasswordDialog(dialog);
        if (dialog.Tag == 2) {
            PasswordDialog = nullptr;
            close();
            return;
        }
        if (CheckPassword(branderSetup_.Password, ToAnsi(dialog.TeEdit1->text()))) break;
    }
    PasswordDialog = nullptr;
}

void TForm1::FormDestroy() {
    brandList_.clear();
    ebook_.reset();
    ClearBranderSetup(branderSetup_);
}

void TForm1::ReleaseEbook() {
    ebook_.reset();
    archive_ = nullptr;
}

void TForm1::OpenEbook1Click() {
    if (saving_) return;
    const QString remembered = openFileName_;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.filter = ExeFilter;
    if (remembered != NoFileChosen) request.initialPath = remembered;
    std::optional<QString> chosen = FileDialogs().Run(this, request);
    if (!chosen) return;
    openFileName_ = *chosen;

    Saveasbranded1->setEnabled(false);
    // Nothing may point into the previous file's view once it is released.
    ReleaseEbook();
    MappingCollection.DeleteMapping(IndexOfFile(MappingCollection, ToAnsi(remembered)));

    const std::string name = ToAnsi(*chosen);
    MapFile(MappingCollection, name);
    const int index = IndexOfFile(MappingCollection, name);
    bool found = false;
    const unsigned char* archive = ResourceEntryPoint(MappingCollection, index, found);
    if (terminating_) return;

    std::optional<EbookArchive> ebook;
    if (found) ebook = ReadEbookArchive(archive, MappedBytesFrom(MappingCollection[index], archive));
    if (!ebook) {
        ShowMessage(this, QStringLiteral("Not valid ebook"));
        return;
    }
    ebook_ = std::move(ebook);
    archive_ = archive;
    if (!IsNativeEbook(branderSetup_, ebook_->Setup.BrandID)) {
        ShowMessage(this, QStringLiteral("Daruravor can not open this eBook, it is not native."));
        return;
    }
    SetStatus(*chosen);
    SetStatus(QStringLiteral("Res. Count=") + QString::number(ebook_->Invoker.EntryCount() - 1));
    Saveasbranded1->setEnabled(true);
}

void TForm1::RunSave() {
    Guarded(this, [this] { SavealreadybrandedEbook1Click(); });
    if (closeAfterSave_ && !saving_) {
        closeAfterSave_ = false;
        close();
    }
}

void TForm1::SavealreadybrandedEbook1Click() {
    if (saving_ || !ebook_ || !Saveasbranded1->isEnabled()) return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = ExeFilter;
    request.confirmOverwrite = false;
    std::optional<QString> chosen = FileDialogs().Run(this, request);
    if (!chosen) return;

    const std::string target = ToAnsi(*chosen);
    const std::string opened = ToAnsi(openFileName_);
    const int index = IndexOfFile(MappingCollection, opened);
    if (index < 0) return;
    const TMapping_rec& source = MappingCollection[index];
    if (target == opened || IsSameFileAs(target, source.FileHandle)) {
        ShowMessage(this, QStringLiteral("You can not brand in the same file"));
        return;
    }
    if (TeListBox1->count() == 0) {
        SetStatus(QStringLiteral("You have to specify parameters"));
        return;
    }

    brandList_.clear();
    for (int i = 0; i < TeListBox1->count(); ++i) brandList_.push_back(SplitArrowParam(ToAnsi(TeListBox1->item(i)->text())));

    Orvane2->menuAction()->setEnabled(false);
    saving_ = true;
    struct SaveEnds {
        TForm1* window;
        ~SaveEnds() {
            window->saving_ = false;
            window->Orvane2->menuAction()->setEnabled(true);
        }
    } saveEnds{this};

    BrandedCopy copy;
    copy.Source = &source;
    copy.Archive = archive_;
    copy.ArchiveLength = ebook_->Length;
    copy.Level = ebook_->Setup.CompressLevel;
    copy.Callback = [this](MemoryStream& page, MemoryStream& branded, int percent) {
        BrandProgress(page, branded, percent);
    };
    WriteBrandedEbook(copy, target);
    SetStatus(QStringLiteral("Branding complete."));
}

void TForm1::BrandProgress(MemoryStream& source, MemoryStream& target, int percent) {
    BrandStream(source, target, brandList_, TeCheckBox1->isChecked());
    SetStatus(QString::asprintf("wait... %d percent done", percent));
    SetStatus(QString());
    ProcessMessages();
}

void TForm1::Close1Click() { close(); }

void TForm1::SpeedButton1Click() {
    const QString find = TeLabeledEdit1->text();
    if (find.isEmpty()) return;
    const QString item = find + QStringLiteral("->") + TeLabeledEdit2->text();
    bool replaced = false;
    for (int i = 0; i < TeListBox1->count(); ++i) {
        QListWidgetItem* existing = TeListBox1->item(i);
        if (FromAnsi(SplitArrowParam(ToAnsi(existing->text())).Name) == find) {
            existing->setText(item);
            replaced = true;
        }
    }
    if (!replaced) TeListBox1->addItem(item);
}

void TForm1::SpeedButton2Click() {
    QListWidgetItem* item = TeListBox1->currentItem();
    if (item == nullptr || !item->isSelected()) return;
    delete TeListBox1->takeItem(TeListBox1->row(item));
}

void TForm1::SpeedButton3Click() {
    TeListBox1->clear();
    AppendTags();
}

void TForm1::ListBox1Click() {
    QListWidgetItem* item = TeListBox1->currentItem();
    if (item == nullptr || !item->isSelected()) return;
    const TParamRec pair = SplitArrowParam(ToAnsi(item->text()));
    TeLabeledEdit1->setText(FromAnsi(pair.Name));
    TeLabeledEdit2->setText(FromAnsi(pair.Value));
}

void TForm1::RadioButton1Click() { TeLabeledEdit1->setEnabled(true); }

void TForm1::RadioButton2Click() { TeLabeledEdit1->setEnabled(false); }

void TForm1::Terminate() {
    terminating_ = true;
    close();
}

bool TForm1::event(QEvent* event) {
    // The password is asked once per run, when the window first becomes active.
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        QMetaObject::invokeMethod(
            this, [this] { Guarded(this, [this] { FormActivate(); }); }, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (centred_) return;
    centred_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A save runs to its end first; the window closes when it is done.
    if (saving_) {
        closeAfterSave_ = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace quill::branding
