#pragma once
// The builder window as an author drives it in the end-to-end tests: made beside the programs
// of the output folder and shown, its file dialogs and message boxes scripted.

#include "builder/app/BuilderForm.h"
#include "platform/AnsiCodec.h"
#include "support/ScriptedSeams.h"
#include "support/TestSupport.h"

#include <QFileSystemModel>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace quill::e2e {

// The output folder with the programs the builder copies.
inline const std::string BinDir = QUILL_BIN_DIR;

class BuilderWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"foliostub.exe", "folioview.dll", "orvane.exe"})
            ASSERT_TRUE(std::filesystem::exists(BinDir + "/" + file)) << file << " is not built";
        form = std::make_unique<builder::TBuilderForm>();
        form->BuilderFolder = BinDir;
        form->show();
    }
    void TearDown() override {
        form.reset();  // ends an ebook still running
    }

    // "Create list" on the Files tab, with folder chosen in the folder tree.
    void ListFolder(const std::string& folder) {
        form->ShowTab(1);
        form->Files.TeShellTreeView1->setCurrentIndex(form->Files.FolderModel->index(QString::fromStdString(folder)));
        form->Files.teButton5->click();
    }

    // "Create eBook", then "Create Brander", the save dialogs answering ebook and tool.
    void BuildEbookAndTool(const std::string& ebook, const std::string& tool) {
        dialogs.answers = {FromAnsi(ebook), FromAnsi(tool)};
        form->Compilation.tefxButton17->click();
        form->Branding.tefxButton12->click();
        ASSERT_TRUE(messages.shown.isEmpty()) << messages.shown.join(QStringLiteral("\n")).toStdString();
        ASSERT_TRUE(std::filesystem::exists(ebook));
        ASSERT_TRUE(std::filesystem::exists(tool));
    }

    test::TempDir dir;
    test::ScriptedMessageBoxes messages;
    test::ScriptedFileDialogs dialogs;
    std::unique_ptr<builder::TBuilderForm> form;
};

}  // namespace quill::e2e
