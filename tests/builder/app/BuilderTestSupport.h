#pragma once
// Seams and a window fixture for the builder's widget tests: nothing opens, nothing blocks.

#include "builder/app/AboutBox.h"
#include "builder/app/BuilderForm.h"
#include "builder/app/DesktopLinks.h"
#include "builder/app/ProgramWindows.h"
#include "builder/core/BrandNumbers.h"
#include "platform/MessageBoxes.h"
#include "support/ScriptedSeams.h"

#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quill::builder::test {

using namespace quill::test;  // the shared helpers of tests/support

class RecordingDesktop final : public DesktopSeam {
public:
    bool Open(const QUrl& url) override {
        opened.push_back(url);
        return opens;
    }
    std::vector<QUrl> opened;
    bool opens = true;  // false: as a desktop without a program for the address
};

class BuilderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetDesktop(&desktop);
        SetVolumeSerialSource([] { return std::optional<std::uint32_t>(0x1234u); });
        form = std::make_unique<TBuilderForm>();
        about = std::make_unique<TForm1>();
        AboutBox = about.get();
    }
    void TearDown() override {
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(QStringLiteral(" | ")).toStdString();
        AboutBox = nullptr;
        about.reset();
        form.reset();
        SetVolumeSerialSource(nullptr);
        SetDesktop(nullptr);
    }

    RecordingDesktop desktop;
    ScriptedMessageBoxes messages;
    std::unique_ptr<TBuilderForm> form;
    std::unique_ptr<TForm1> about;
};

}  // namespace quill::builder::test
