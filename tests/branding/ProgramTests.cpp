/*
 * Runs the built tool program and the ebook stub end to end. The first test checks that the tool
 * binary contains the signature exactly ToolSignatureCount times. A bare tool exits with 1 and an
 * error message and opens no window. A tool written with WriteToolFile brands an ebook made from
 * the stub through scripted window actions, and the result is then checked entry by entry.
 */
#include "AppTestSupport.h"

#include "branding/app/OrvaneEntry.h"
#include "branding/core/ArchiveFinder.h"
#include "platform/AnsiCodec.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace quill::branding::test {
namespace {

const std::string ToolProgram = std::string(QUILL_BIN_DIR) + "/orvane.exe";
const std::string StubProgram = std::string(QUILL_BIN_DIR) + "/foliostub.exe";

TEST(OrvaneProgram, HoldsTheSignatureAsOftenAsItsOwnScanSkips) {
    EXPECT_EQ(CountOccurrencesOf(ReadFile(ToolProgram), Signature()), static_cast<std::size_t>(ToolSignatureCount));
}

using ProgramTest = WindowTest;

TEST_F(ProgramTest, TheBareToolSaysNoResourcesFound) {
    EXPECT_EQ(OrvaneMain(ToolProgram), 1);
    EXPECT_EQ(messages.Lines(), (std::vector<std::string>{"Error: No Resources found"}));
    EXPECT_EQ(BrandingWindow, nullptr);
    EXPECT_FALSE(OwnResourcesFound);
}

TEST_F(ProgramTest, ABuiltToolBrandsAnEbookMadeFromTheStub) {
    const std::string tool = dir / "tool.exe";
    ToolOptions options;
    options.Numbers = {"0000000000000001", "00AA11BB22CC33DD"};
    WriteToolFile(tool, ReadFile(ToolProgram), options);

    const std::string ebook = dir / "book.exe";
    EbookOptions book;
    // The brand ID differs from the second number only in letter case, and branding still goes
    // ahead.
    book.BrandID = "00aa11bb22cc33dd";
    book.Level = "Default compression";
    book.Pages = {{"index.htm", "<html><title>NAME</title><a href=\"SITE\">SITE</a></html>"},
                  {"images\\logo.png", "PNG NAME"},
                  {"help\\about.htm", "Made by NAME for SITE."}};
    WriteEbookFile(ebook, ReadFile(StubProgram), book);
    const std::string branded = dir / "branded.exe";
    // The file dialogs answer in order: first the ebook to open, then the path to save to.
    dialogs.answers = {FromAnsi(ebook), FromAnsi(branded)};

    // A zero timer runs once OrvaneMain's event loop is running and drives the window: it adds two
    // pairs, saves, and closes.
    QTimer::singleShot(0, [] {
        TForm1* w = BrandingWindow;
        ASSERT_NE(w, nullptr);
        w->OpeneBook2->trigger();
        w->TeLabeledEdit1->setText(QStringLiteral("NAME"));
        w->TeLabeledEdit2->setText(QStringLiteral("Ann Author"));
        w->tefxButton1->click();
        w->TeLabeledEdit1->setText(QStringLiteral("SITE"));
        w->TeLabeledEdit2->setText(QStringLiteral("https://example.org/"));
        w->tefxButton1->click();
        w->Saveasbranded1->trigger();
        w->Close2->trigger();
    });
    EXPECT_EQ(OrvaneMain(tool), 0);
    EXPECT_TRUE(messages.Lines().empty()) << messages.Lines().front();

    const std::string stub = ReadFile(StubProgram);
    const std::string file = ReadFile(branded);
    EXPECT_EQ(file.substr(0, stub.size()), stub);
    TRes_invoker archive = ArchiveBehind(file, stub.size());
    // Five entries: the two leading ones plus the three pages, kept in their given order.
    ASSERT_EQ(archive.EntryCount(), 5);
    EXPECT_EQ(ExtractBytes(archive, 1), LoadableLibrary());
    EXPECT_EQ(ExtractBytes(archive, 2),
              "<html><title>Ann Author</title><a href=\"SITE\">https://example.org/</a></html>");
    // The png is copied, so NAME remains in it.
    EXPECT_EQ(ExtractBytes(archive, 3), "PNG NAME");
    EXPECT_EQ(ExtractBytes(archive, 4), "Made by Ann Author for https://example.org/.");
    EXPECT_EQ(std::filesystem::status(branded).permissions(), std::filesystem::status(ebook).permissions());
}

}  // namespace
}  // namespace quill::branding::test
