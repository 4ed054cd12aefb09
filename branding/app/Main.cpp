// orvane: the rebranding tool. Its settings are the archive appended to its own file.

#include "branding/app/OrvaneEntry.h"
#include "platform/AnsiCodec.h"
#include "platform/Skin.h"

#include <QApplication>
#include <filesystem>
#include <system_error>

namespace {

// The running executable's file, byte for byte as the system names it.
std::string OwnExecutablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return path.string();
    return quill::ToAnsi(QCoreApplication::applicationFilePath());
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    quill::ApplySkin(app);
    return quill::branding::OrvaneMain(OwnExecutablePath());
}
