#pragma once
// A builder window whose folder holds small stand-ins for the head, the viewer library and the
// tool head, with two pages listed under a page folder.

#include "TabsTestSupport.h"

#include "package/ResInvoker.h"
#include "package/Streams.h"
#include "platform/AnsiCodec.h"
#include "support/ExeFixtures.h"

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace quill::builder::test {

using namespace quill::test;  // the shared helpers of tests/support

class BuildFixture : public TabsFixture {
protected:
    void SetUp() override {
        TabsFixture::SetUp();
        stub = MakePe32() + "stub code";
        tool = MakePe32() + "tool code";
        WriteFile(dir.Path() / "bin/foliostub.exe", stub);
        WriteFile(dir.Path() / "bin/orvane.exe", tool);
        WriteFile(dir.Path() / "bin/folioview.dll", LoadableLibrary());
        WriteFile(dir.Path() / "site/index.htm", "<html>start</html>");
        WriteFile(dir.Path() / "site/img/logo.gif", "GIF89a");
        std::filesystem::create_directories(dir.Path() / "out");
        form->BuilderFolder = Bin();

        BuilderState state = form->ReadWindowState();
        state.Root = dir / "site";
        state.Pages = {"index.htm", "img\\logo.gif"};
        state.Numbers = {"0123456789ABCDEF"};
        form->ApplyWindowState(state);
    }

    std::string Bin() const { return dir / "bin"; }
    std::string Out(const std::string& name = "book.exe") const { return dir / ("out/" + name); }

    // "Create eBook" / "Create Brander" with the save dialog answering path (empty: cancelled).
    void CreateEbook(const std::string& path) {
        if (!path.empty()) dialogs.answers.push_back(FromAnsi(path));
        form->Compilation.tefxButton17->click();
    }
    void CreateTool(const std::string& path) {
        if (!path.empty()) dialogs.answers.push_back(FromAnsi(path));
        form->Branding.tefxButton12->click();
    }

    std::string stub;
    std::string tool;
};

}  // namespace quill::builder::test
