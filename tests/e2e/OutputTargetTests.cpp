// The builder window building an ebook and a rebranding tool onto targets that are not regular
// files: each is refused with a message and stays what it was.

#include "BuilderWindowTest.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace quill {
namespace {

using namespace e2e;

const std::string SiteDir = std::string(QUILL_FIXTURES_DIR) + "/e2e/site";

mode_t KindAt(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

using OutputTargets = BuilderWindowTest;

TEST_F(OutputTargets, ADeviceAPipeOrAFolderIsRefusedAndLeftAsItIs) {
    ListFolder(SiteDir);
    form->Branding.TeLabeledEdit4->setText(QStringLiteral("00E2E00E2E00E2E0"));
    form->Branding.tefxButton10->click();  // the tool needs a branding number
    const std::string device = dir / "full.exe";  // a device node like /dev/full
    const std::string pipe = dir / "pipe.exe";
    const std::string folder = dir / "folder.exe";
    const std::string linkToDevice = dir / "link.exe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(device.c_str(), linkToDevice.c_str()), 0);
    std::vector<std::string> targets = {pipe, folder};
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0)
        targets.insert(targets.end(), {device, linkToDevice});
    else
        std::printf("skipped the device: making one needs a privilege\n");

    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const mode_t kind = KindAt(target);
        for (QPushButton* build : {form->Compilation.tefxButton17, form->Branding.tefxButton12}) {
            messages.Clear();
            dialogs.answers = {FromAnsi(target)};
            build->click();
            // The overwrite question, then the refusal.
            EXPECT_EQ(messages.shown.size(), 2) << "built without a word";
            EXPECT_EQ(KindAt(target), kind);
        }
    }
    EXPECT_EQ(KindAt(linkToDevice), S_IFLNK);
}

}  // namespace
}  // namespace quill
