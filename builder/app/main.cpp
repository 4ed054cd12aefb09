// quillbind: the ebook builder.

#include "builder/app/ProgramWindows.h"
#include "platform/Skin.h"

#include <QApplication>

// Creates the application, skins it, then runs the builder and returns its result.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    quill::ApplySkin(app);
    return quill::builder::RunBuilder(app);
}
