#pragma once
// The file-dialog seam and picture files for the tests of the builder's tabs.

#include "BuilderTestSupport.h"

#include "platform/FileDialogs.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QListWidget>

#include <deque>
#include <string>
#include <vector>

namespace quill::builder::test {

using namespace quill::test;  // the shared helpers of tests/support

// A picture of one colour as the file bytes of a format ("BMP", "PNG", "ICO").
inline std::string PictureFile(const char* format, int size, QRgb colour) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) ADD_FAILURE() << "cannot write " << format << ": " << writer.errorString().toStdString();
    return bytes.toStdString();
}

inline QStringList TextsOf(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

class TabsFixture : public BuilderFixture {
protected:
    void SetUp() override {
        BuilderFixture::SetUp();
    }
    void TearDown() override {
        BuilderFixture::TearDown();
    }

    // A file in the test folder, offered as the dialog's next answer.
    QString Offer(const std::string& name, const std::string& bytes) {
        WriteFile(dir.Path() / name, bytes);
        const QString path = QString::fromStdString(dir / name);
        dialogs.answers.push_back(path);
        return path;
    }
    // The messages shown so far, which the fixture then forgets.
    QStringList TakeMessages() {
        const QStringList shown = messages.shown;
        messages.Clear();
        messages.boxes.clear();
        return shown;
    }

    TempDir dir;
    ScriptedFileDialogs dialogs;
};

}  // namespace quill::builder::test
