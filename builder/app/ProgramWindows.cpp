/*
 * Owns the builder and about windows for one run of the event loop. AboutBox is cleared before its
 * window is destroyed, so it never points at a dead window after exec returns.
 */
#include "builder/app/ProgramWindows.h"

#include "builder/app/AboutBox.h"
#include "builder/app/BuilderForm.h"

#include <QApplication>

#include <memory>

namespace quill::builder {

TForm1* AboutBox = nullptr;

int RunBuilder(QApplication& app) {
    auto builder = std::make_unique<TBuilderForm>();
    auto about = std::make_unique<TForm1>();
    AboutBox = about.get();
    builder->show();
    const int result = app.exec();
    AboutBox = nullptr;
    about.reset();
    builder.reset();
    return result;
}

}  // namespace quill::builder
