#pragma once
// The branding window: opens an ebook the tool accepts, keeps the list of replacement pairs
// ("find->replacement") and saves a branded copy of the ebook.

#include "branding/core/Daruravor.h"
#include "branding/core/ToolSettings.h"

#include <QMainWindow>
#include <QString>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;

namespace quill::branding {

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the controls and runs FormCreate: reads the tool's own settings from OwnResources.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QMenuBar* TeMenuBar1;
    QMenu* Orvane2;
    QAction* OpeneBook2;
    QAction* Saveasbranded1;
    QAction* N1;
    QAction* Close2;
    QWidget* TePanel1;
    QLabel* BeforeBrandingLabel;
    QLineEdit* TeLabeledEdit1;  // "Before Branding:": the find text
    QLabel* AfterBrandingLabel;
    QLineEdit* TeLabeledEdit2;  // "After Branding:": the replacement
    QFrame* TePanel2;
    QRadioButton* TeRadioButton1;  // "Full rrovudoda"
    QRadioButton* TeRadioButton2;  // "Light Daruravor"
    QCheckBox* TeCheckBox1;        // "Branding is case sensitive"
    QPushButton* tefxButton1;      // "Add/Update"
    QPushButton* tefxButton2;      // "Remove"
    QPushButton* tefxButton3;      // "Reset all the list"
    QLabel* TeLabel1;              // "Branding List:"
    QListWidget* TeListBox1;
    QFrame* TePanel3;
    QLabel* TeLabel2;              // the status line

    // Event handlers; the controls run them inside the error guard.
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void OpenEbook1Click();
    void SavealreadybrandedEbook1Click();
    void Close1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void ListBox1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    // The rebranding engine's callback: brands one page and shows the progress.
    void BrandProgress(MemoryStream& source, MemoryStream& target, int percent);

    // Ends the tool as the archive finder asks: no further step of the running handler.
    void Terminate();

    bool Saving() const { return saving_; }
    const TResBranderSetup& BranderSetup() const { return branderSetup_; }
    const ReplacementList& BrandList() const { return brandList_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void SetStatus(const QString& text);
    void AppendTags();
    void ReleaseEbook();
    void RunSave();

    std::optional<EbookArchive> ebook_;  // the opened ebook's accessor and settings
    const unsigned char* archive_ = nullptr;
    ReplacementList brandList_;
    TResBranderSetup branderSetup_;
    QString openFileName_ = QStringLiteral("*.exe");
    bool activated_ = false;
    bool centred_ = false;
    bool saving_ = false;
    bool closeAfterSave_ = false;
    bool terminating_ = false;
};

// The branding window while it exists.
extern TForm1* BrandingWindow;

}  // namespace quill::branding
