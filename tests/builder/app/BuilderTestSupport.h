#pragma once
// Seams and a window fixture for the builder's widget tests: nothing opens, nothing blocks.

#include "builder/app/AboutBox.h"
#include "builder/app/BuilderForm.h"
#include "builder/app/DesktopLinks.h"
#include "builder/app/ProgramWindows.h"
#include "builder/core/BrandNumbers.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quill::test {

class RecordingDesktop final : public DesktopSeam {
public:
    void Open(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

// Records every message box and answers it: a question with the next scripted answer (Yes
// when none is left), anything else with OK.
class RecordingMessages final : public MessageBoxSeam {
public:
    struct Shown {
        QString text;
        QString title;
        MessageIcon icon;
        MessageButtons buttons;
    };
    MessageAnswer Show(QWidget*, const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override {
        shown << text;
        boxes.push_back({text, title, icon, buttons});
        if (buttons != MessageButtons::YesNo) return MessageAnswer::Ok;
        if (answers.empty()) return MessageAnswer::Yes;
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QStringList shown;
    std::vector<Shown> boxes;
    std::deque<MessageAnswer> answers;
};

class BuilderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetDesktop(&desktop);
        SetMessageBoxes(&messages);
        SetVolumeSerialSource([] { return std::optional<std::uint32_t>(0x1234u); });
        form = std::make_unique<TBuilderForm>();
        BuilderForm = form.get();
        about = std::make_unique<TForm1>();
        AboutBox = about.get();
    }
    void TearDown() override {
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(QStringLiteral(" | ")).toStdString();
        AboutBox = nullptr;
        about.reset();
        BuilderForm = nullptr;
        form.reset();
        SetVolumeSerialSource(nullptr);
        SetMessageBoxes(nullptr);
        SetDesktop(nullptr);
    }

    RecordingDesktop desktop;
    RecordingMessages messages;
    std::unique_ptr<TBuilderForm> form;
    std::unique_ptr<TForm1> about;
};

}  // namespace quill::test
