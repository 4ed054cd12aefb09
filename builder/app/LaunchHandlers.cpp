/*
 * Runs the built ebook as a child process without blocking the window. The launch click starts it,
 * disables the tabs and the launch button, and shows a notice. A socket notifier on the process's
 * finished handle then calls LaunchEnded, which drops the process, re-enables the controls and
 * closes the window if a close was asked for meanwhile. EbookRunning reports whether launcher_ is
 * set.
 */
#include "builder/app/BuilderForm.h"

#include "builder/core/Process.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"

#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabWidget>

namespace quill::builder {

namespace {

constexpr char LaunchBlockingText[] = "Quillbind is being blocked while eBook is running";

}  // namespace

bool TBuilderForm::EbookRunning() const { return launcher_ != nullptr; }

void TBuilderForm::TeSpeedButton1Click() {
    Guarded(this, [&] {
        // A second click while the ebook runs does nothing.
        if (launcher_) return;
        auto launcher = std::make_unique<TProcess>();
        launcher->SetCommandLine(ToAnsi(saveEbookFileName_));
        launcher->SetWaitOptions({TProcessOption::poForceExit});
        auto ended = std::make_unique<QSocketNotifier>(launcher->FinishedHandle(), QSocketNotifier::Read);
        connect(ended.get(), &QSocketNotifier::activated, this, [this] { LaunchEnded(); });
        launcher->Run();
        launcher_ = std::move(launcher);
        launchEnd_ = std::move(ended);

        Frame.TePageControl1->setEnabled(false);
        Frame.TeSpeedButton1->setEnabled(false);
        Frame.TeLabel2->setText(QString::fromLatin1(LaunchBlockingText));
        // The window goes on with its events; LaunchEnded runs when the ebook has ended, or at
        // once when it could not be started.
    });
}

void TBuilderForm::LaunchEnded() {
    Guarded(this, [&] {
        // A signal that comes while the process still reports itself active is ignored.
        if (!launcher_ || launcher_->Active()) return;
        QSocketNotifier* ended = launchEnd_.release();
        ended->setEnabled(false);
        ended->deleteLater();  // it is the sender of this call
        launcher_.reset();

        Frame.TeLabel2->clear();
        Frame.TePageControl1->setEnabled(true);
        Frame.TeSpeedButton1->setEnabled(true);
        if (closeAfterLaunch_) {
            closeAfterLaunch_ = false;
            close();
        }
    });
}

}  // namespace quill::builder
