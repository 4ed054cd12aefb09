/*
 * Drives the "Create eBook" and "Create Brander" buttons through the build fixture, whose dialog
 * and message recorders supply scripted answers and keep every request. The tests cover the checks
 * that stop a build before the save dialog, how the window looks while a build runs, and what the
 * written archive holds. They also check that a failed build restores the window and leaves
 * existing files alone, and that a page, the open project or a head file is refused as output.
 * Each test reads back the recorded boxes and clears them with TakeMessages.
 */
#include "BuildTestSupport.h"

#include "builder/core/BuildCommands.h"
#include "package/IniText.h"
#include "support/SameBytes.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

namespace quill::builder {
namespace {

namespace fs = std::filesystem;
using test::BuildFixture;

// What the window looked like when the gauge moved.
struct BusyLook {
    // A snapshot of the window, taken from the gauge's valueChanged signal, so the busy state can
    // be checked in the middle of a build.
    bool WindowEnabled;
    bool ClipShown;
    bool ClipPlaying;
    bool GaugeShown;
    // True when the window's cursor is the wait cursor.
    bool Hourglass;
    // The value the gauge reported to valueChanged.
    int Percent;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of snapshots.
    bool operator==(const BusyLook&) const = default;
};

class BuildHandlers : public BuildFixture {
protected:
    // The status line at the bottom of the window.
    QString Status() const { return form->Frame.TeLabel2->text(); }
    // The window at rest: enabled, no clip, no gauge, the arrow.
    void ExpectAtRest() const {
        EXPECT_TRUE(form->isEnabled());
        EXPECT_TRUE(form->Compilation.Animate1->isHidden());
        EXPECT_FALSE(form->Compilation.Animate1->Active());
        EXPECT_TRUE(form->Compilation.Gauge1->isHidden());
        EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    }
    // The size fields take raw text, so empty, negative and non-numeric values reach the build's
    // checks unparsed.
    void SetSize(const char* width, const char* height) {
        form->Options.xwsize->setText(QString::fromLatin1(width));
        form->Options.ywsize->setText(QString::fromLatin1(height));
    }
};

// The table shows the allowed window size: 1 and 1999 pass on either axis, while 0, 2000, empty,
// -1 and "12ab" each stop the build with the size message.
TEST_F(BuildHandlers, EbookChecksStopBeforeTheDialog) {
    struct Case {
        const char* name;
        bool stub;
        bool pages;
        const char* width;
        const char* height;
        QString status;   // the status line afterwards
        QString message;  // the one message shown, if any
        bool dialog;      // the save dialog was shown
    };
    // A marker put on the status line, so a case that leaves the status alone can be told apart
    // from one that writes to it.
    const QString before = QStringLiteral("before");
    const QString size = QString::fromLatin1(BadSizeText);
    const Case cases[] = {
        {"no stub: silent", false, false, "0", "0", before, {}, false},
        {"no pages", true, false, "0", "0", QString::fromLatin1(NoPagesText), {}, false},
        {"width 1, height 1999", true, true, "1", "1999", before, {}, true},
        {"width 1999, height 1", true, true, "1999", "1", before, {}, true},
        {"width 0", true, true, "0", "600", before, size, false},
        {"height 2000", true, true, "800", "2000", before, size, false},
        {"empty width", true, true, "", "600", before, size, false},
        {"height 12ab", true, true, "800", "12ab", before, size, false},
        {"width -1", true, true, "-1", "600", before, size, false},
    };
    // Taken once, so each case starts again from the fixture's two listed pages whatever the
    // previous case cleared.
    const BuilderState listed = form->ReadWindowState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing head stops the build without any message or status change; the head is renamed
        // back at the end of the loop.
        if (!c.stub) fs::rename(Bin() + "/foliostub.exe", Bin() + "/away.exe");
        BuilderState state = listed;
        if (!c.pages) state.Pages.clear();
        form->ApplyWindowState(state);
        SetSize(c.width, c.height);
        form->Frame.TeLabel2->setText(before);
        dialogs.requests.clear();

        // Every case either shows no dialog or has it cancelled, which is why the out folder must
        // still be empty afterwards.
        CreateEbook({});  // a dialog shown is cancelled

        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(TakeMessages(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(dialogs.requests.size(), c.dialog ? 1u : 0u);
        EXPECT_TRUE(fs::is_empty(dir.Path() / "out"));
        if (!c.stub) fs::rename(Bin() + "/away.exe", Bin() + "/foliostub.exe");
    }
}

TEST_F(BuildHandlers, EbookIsBuiltWithTheWindowBusyMeanwhile) {
    std::vector<BusyLook> looks;
    // Records a snapshot at each gauge change; the build runs inside the click, so the snapshots
    // are the only view of the window while it is busy.
    QObject::connect(form->Compilation.Gauge1, &QProgressBar::valueChanged, form.get(), [&](int percent) {
        looks.push_back({form->isEnabled(), !form->Compilation.Animate1->isHidden(),
                         form->Compilation.Animate1->Active(), !form->Compilation.Gauge1->isHidden(),
                         form->cursor().shape() == Qt::WaitCursor, percent});
    });
    form->Options.eBookTitle->setText(QStringLiteral("Window Title"));
    // The launch button starts disabled and is enabled only by a successful ebook build.
    EXPECT_FALSE(form->Frame.TeSpeedButton1->isEnabled());

    CreateEbook(Out());

    ASSERT_EQ(dialogs.requests.size(), 1u);
    const FileDialogRequest& request = dialogs.requests[0];
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(request.title, QStringLiteral("Create eBook"));
    EXPECT_EQ(request.filter, QStringLiteral("eBook Executable|*.exe"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("exe"));
    EXPECT_FALSE(request.confirmOverwrite) << "the builder asks its own question";

    // The expected busy look: window disabled, clip shown and playing, gauge shown, wait cursor;
    // only the percent varies.
    const BusyLook busy{false, true, true, true, true, 0};
    auto at = [busy](int percent) {
        BusyLook look = busy;
        look.Percent = percent;
        return look;
    };
    // With two listed pages the gauge reports once per page, 1 of 2 as 50 and 2 of 2 as 100, with
    // no report at 0.
    EXPECT_EQ(looks, (std::vector<BusyLook>{at(50), at(100)}));
    ExpectAtRest();
    EXPECT_EQ(Status(), QStringLiteral("Ready."));
    EXPECT_TRUE(form->Frame.TeSpeedButton1->isEnabled());
    EXPECT_EQ(form->SaveEbookFileName(), FromAnsi(Out()));

    const std::string file = test::ReadFile(Out());
    // The archive starts right after the head's bytes in the written file.
    const TRes_invoker archive = test::ArchiveBehind(file, stub.size());
    // The settings file comes first, then the viewer library, then the pages in list order, so the
    // two pages are entries 2 and 3.
    ASSERT_EQ(archive.EntryCount(), 4);
    EXPECT_EQ(EntryName(archive.GetEntry(1)), "folioview.dll");
    EXPECT_EQ(EntryName(archive.GetEntry(3)), "img\\logo.gif");
    EXPECT_EQ(test::ExtractBytes(archive, 2), "<html>start</html>");
    // The window title typed into the Options tab lands under the "params" section of the settings
    // entry.
    EXPECT_EQ(MemIniFile::Parse(test::ExtractBytes(archive, 0)).ReadString("params", "title", ""), "Window Title");

    // The next build starts from the name last confirmed and asks before replacing.
    dialogs.requests.clear();
    // The first build's file now exists, so this build brings the builder's own overwrite question
    // in addition to the dialog.
    CreateEbook(Out());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].initialPath, FromAnsi(Out()));
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("File already exixts. Overrite?"));
    EXPECT_EQ(messages.boxes[0].icon, MessageIcon::Warning);
    EXPECT_EQ(messages.boxes[0].buttons, MessageButtons::YesNo);
    TakeMessages();
}

// A click on the greyed button that waits while the build handles no events (after its last
// page) is dropped when the build ends; a click after that builds again.
TEST_F(BuildHandlers, AClickThatWaitedForTheBuildStartsNothing) {
    QPushButton* button = form->Compilation.tefxButton17;
    // Posts a real press and release instead of calling click(), so the click waits in the event
    // queue and goes through the button's enabled check when it is delivered.
    const auto postClick = [button] {
        const QPointF centre = QRectF(button->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(button, new QMouseEvent(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                                                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                Qt::NoModifier));
    };
    bool posted = false;
    QObject::connect(form->Compilation.Gauge1, &QProgressBar::valueChanged, form.get(), [&](int percent) {
        // Only the first report of 100 percent posts, so the click is queued exactly once.
        if (percent != 100 || posted) return;
        posted = true;
        // Runs in the pass of events after the last page; what it posts waits for the next pass,
        // which comes only once the build has ended.
        QMetaObject::invokeMethod(button, postClick, Qt::QueuedConnection);
    });

    CreateEbook(Out());
    ASSERT_TRUE(posted);
    // The first pass runs the invoked lambda, which posts the press and release; the second pass
    // delivers them to the button, which is enabled again by then.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.requests.size(), 1u) << "a second build started";
    ExpectAtRest();
    EXPECT_EQ(Status(), QStringLiteral("Ready."));

    // A click posted with the window at rest is delivered in the next pass and starts a second
    // build, which shows its dialog.
    postClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.requests.size(), 2u) << "a click after the build starts the next one";
}

TEST_F(BuildHandlers, BlockedOutputNamesTheSystemsReason) {
    // A plain file in place of a folder, so the output path below it cannot be created and the
    // system's reason is appended to the message.
    test::WriteFile(dir / "a-file", "");
    CreateEbook(dir / "a-file/book.exe");
    ASSERT_EQ(messages.boxes.size(), 1u);
    const QString text = messages.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QString::fromLatin1(BlockedText) + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Not a directory"))) << text.toStdString();
    // This failure comes without an icon, unlike the tool build's error report further down.
    EXPECT_EQ(messages.boxes[0].icon, MessageIcon::None);
    TakeMessages();
    ExpectAtRest();
    EXPECT_EQ(Status(), QStringLiteral("Ready."));
}

TEST_F(BuildHandlers, NoToTheOverwriteQuestionLeavesTheFile) {
    test::WriteFile(Out(), "the previous ebook");
    form->Frame.TeLabel2->setText(QStringLiteral("before"));
    // The scripted No answers the overwrite question that the existing file brings.
    messages.answers = {MessageAnswer::No};

    CreateEbook(Out());

    EXPECT_EQ(TakeMessages(), QStringList{QString::fromLatin1(OverwriteText)});
    EXPECT_EQ(test::ReadFile(Out()), "the previous ebook");
    EXPECT_EQ(Status(), QStringLiteral("before"));
    // No build took place, so the launch button stays disabled.
    EXPECT_FALSE(form->Frame.TeSpeedButton1->isEnabled());
    EXPECT_EQ(form->SaveEbookFileName(), FromAnsi(Out())) << "the dialog keeps the name it confirmed";
}

TEST_F(BuildHandlers, FailedEbookBuildsRestoreTheWindowAndLeaveTheOutput) {
    // A first successful build enables the launch button, so each failing case can show that a
    // failure leaves it enabled.
    CreateEbook(Out("first.exe"));  // the launch button is enabled from now on
    ASSERT_TRUE(form->Frame.TeSpeedButton1->isEnabled());
    struct Case {
        const char* name;
        std::string moved;  // taken away for the build
        std::string output;
        QString message;
        MessageIcon icon;
        QString status;
    };
    // A vanished page leaves the wait text on the status line, the other two failures put back
    // "Ready."; only the missing library comes as an error box.
    const Case cases[] = {
        {"a listed page vanished", dir / "site/img/logo.gif", Out(), QString::fromLatin1(MissingPagesText),
         MessageIcon::None, QString::fromLatin1(EbookWaitText)},
        {"output is the head", {}, Bin() + "/foliostub.exe", QString::fromLatin1(BlockedText), MessageIcon::None,
         QStringLiteral("Ready.")},
        {"viewer library missing", Bin() + "/folioview.dll", Out(), {}, MessageIcon::Error, QStringLiteral("Ready.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An existing output file, like the head in the second case, brings the overwrite
        // question, so each case records two boxes.
        if (c.output == Out()) test::WriteFile(Out(), "the previous ebook");
        if (!c.moved.empty()) fs::rename(c.moved, c.moved + ".away");

        CreateEbook(c.output);

        // Put back before the assertions, so a failed ASSERT does not leave the file missing for
        // the later cases.
        if (!c.moved.empty()) fs::rename(c.moved + ".away", c.moved);
        // The overwrite question comes first, then the failure.
        ASSERT_EQ(messages.boxes.size(), 2u);
        EXPECT_EQ(messages.boxes[1].icon, c.icon);
        // The error text carries the library's name together with a system reason that varies, so
        // only the name is checked.
        if (c.icon == MessageIcon::Error) {
            EXPECT_TRUE(messages.boxes[1].text.contains(QStringLiteral("folioview.dll"))) << messages.boxes[1].text.toStdString();
        } else {
            EXPECT_EQ(messages.boxes[1].text, c.message);
        }
        TakeMessages();
        ExpectAtRest();
        EXPECT_EQ(Status(), c.status);
        EXPECT_TRUE(form->Frame.TeSpeedButton1->isEnabled()) << "keeps its state";
        // The head is compared byte for byte, so a build that wrote onto it or damaged it fails
        // here.
        EXPECT_PRED_FORMAT2(test::SameBytes, stub, test::ReadFile(Bin() + "/foliostub.exe"));
        if (c.output == Out()) {
            EXPECT_EQ(test::ReadFile(Out()), "the previous ebook");
        }
    }
}

// Neither a listed page nor the project last opened or saved can be a build's output.
TEST_F(BuildHandlers, APageOrTheOpenProjectIsRefusedAsOutput) {
    const std::string project = dir / "book.qbp";
    // The scripted answer makes the save menu store the project at this path, which turns it into
    // the open project.
    dialogs.answers.push_back(FromAnsi(project));
    form->Menus.Saveconfiguration1->trigger();
    ASSERT_EQ(form->ProjectFile(), project);
    const std::string savedProject = test::ReadFile(project);
    const std::string page = dir / "site/index.htm";
    const std::string pageBytes = test::ReadFile(page);

    // Both files exist, so each build asks the overwrite question first and then refuses.
    for (const std::string& output : {project, page}) {
        SCOPED_TRACE(output);
        CreateEbook(output);
        ASSERT_EQ(messages.boxes.size(), 2u);  // the overwrite question, then the refusal
        EXPECT_EQ(messages.boxes[1].text, QString::fromLatin1(BlockedText));
        TakeMessages();
        CreateTool(output);
        ASSERT_EQ(messages.boxes.size(), 2u);
        EXPECT_EQ(messages.boxes[1].text, QString::fromLatin1(BlockedText));
        TakeMessages();
        ExpectAtRest();
    }
    EXPECT_EQ(test::ReadFile(project), savedProject);
    EXPECT_EQ(test::ReadFile(page), pageBytes);
}

TEST_F(BuildHandlers, APageLeadingOutOfTheRootIsNamedAndNothingIsWritten) {
    test::WriteFile(dir / "outside/secret.htm", "secret");
    // A relative link inside the page folder that resolves to a file outside it.
    fs::create_symlink("../outside/secret.htm", dir / "site/file-link.htm");
    // Added straight to the page list, so the list holds the link name as it stands.
    form->Files.TeListBox1->addItem(QStringLiteral("file-link.htm"));

    CreateEbook(Out());
    const QString text = QStringLiteral("The page \"file-link.htm\" leads outside the page folder \"") +
                         FromAnsi(dir / "site") + QStringLiteral("\".");
    EXPECT_EQ(TakeMessages(), QStringList{text});
    ExpectAtRest();
    // The refusal comes before the output is opened, so no file is created.
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(BuildHandlers, ToolChecksStopBeforeTheDialog) {
    form->Frame.TeLabel2->setText(QStringLiteral("before"));
    // With the tool head missing the build stops silently: no dialog and the status left as it
    // was.
    fs::rename(Bin() + "/orvane.exe", Bin() + "/away.exe");
    CreateTool({});
    EXPECT_EQ(Status(), QStringLiteral("before"));
    EXPECT_TRUE(dialogs.requests.empty());
    fs::rename(Bin() + "/away.exe", Bin() + "/orvane.exe");

    // An empty number list also stops before the dialog, this time with a status message.
    form->SetNumberItems({});
    CreateTool({});
    EXPECT_EQ(Status(), QString::fromLatin1(NoNumbersText));
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(BuildHandlers, ToolHoldsOnlyItsSettingsAtBestCompression) {
    // The level is set to none to show that the tool build ignores the level button and compresses
    // at its best level.
    form->Compilation.tefxButton16->setText(QStringLiteral("No compression"));
    form->SetNumberItems({"0123456789ABCDEF", "FEDCBA9876543210"});
    form->SetTagItems({"Acme"});

    CreateTool(Out("tool.exe"));

    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, QStringLiteral("Create Orvane"));
    EXPECT_EQ(dialogs.requests[0].filter, QStringLiteral("Orvane Executable|*.exe"));
    EXPECT_FALSE(dialogs.requests[0].confirmOverwrite);
    ExpectAtRest();
    EXPECT_EQ(Status(), QStringLiteral("Ready."));
    EXPECT_FALSE(form->Frame.TeSpeedButton1->isEnabled()) << "only an ebook build enables the launch";

    const std::string file = test::ReadFile(Out("tool.exe"));
    // The tool archive starts right after the tool head's bytes.
    const TRes_invoker archive = test::ArchiveBehind(file, tool.size());
    // Only the settings entry is packed: no viewer library and no pages.
    ASSERT_EQ(archive.EntryCount(), 1);
    EXPECT_EQ(EntryName(archive.GetEntry(0)), "config.ini");
    EXPECT_EQ(archive.Archive[archive.GetEntry(0).Offset + 1], 0xDA) << "zlib level 9";
    const MemIniFile settings = MemIniFile::Parse(test::ExtractBytes(archive, 0));
    EXPECT_EQ(settings.ReadTextList("brander", "numbers"), (std::vector<std::string>{"0123456789ABCDEF", "FEDCBA9876543210"}));
    EXPECT_EQ(settings.ReadTextList("brander", "tags"), std::vector<std::string>{"Acme"});

    // Output onto the tool head: the error report, the head intact, the window back.
    CreateTool(Bin() + "/orvane.exe");
    ASSERT_EQ(messages.boxes.size(), 2u);  // the overwrite question, then the error
    EXPECT_EQ(messages.boxes[1].icon, MessageIcon::Error);
    EXPECT_EQ(messages.boxes[1].text, QString::fromLatin1(BlockedText));
    TakeMessages();
    ExpectAtRest();
    // The tool head must match its original bytes after the refused build.
    EXPECT_PRED_FORMAT2(test::SameBytes, tool, test::ReadFile(Bin() + "/orvane.exe"));
}

}  // namespace
}  // namespace quill::builder
