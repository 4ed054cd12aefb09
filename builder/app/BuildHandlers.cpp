/*
 * Runs the two builds: the eBook from Create eBook and the rebranding tool from Create Brander.
 * Each handler reads the window state and runs the core check. It then asks for an output path,
 * asks before replacing an existing file, and calls the core build while a BuildBusy keeps the
 * window disabled. BuildBusy's End restores the window on every way out, called directly or from
 * the destructor. The eBook build also feeds the gauge through a progress callback and enables the
 * launch button once it succeeds.
 */
#include "builder/app/BuilderForm.h"

#include "builder/app/QueuedInput.h"
#include "builder/core/BuildCommands.h"
#include "platform/AnsiCodec.h"
#include "platform/ErrorGuard.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/MessagePump.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>

namespace quill::builder {

namespace {

// The window while a build writes: disabled, and for an ebook the clip, the gauge and the
// hourglass as well. Everything comes back when the build ends, however it ends; a click or key
// that waited for the window meanwhile is dropped first, so it starts nothing.
class BuildBusy {
public:
    BuildBusy(TBuilderForm* form, bool showsClip) : form_(form), showsClip_(showsClip) {
        if (showsClip_) {
            form_->Compilation.Animate1->setVisible(true);
            form_->Compilation.Animate1->Play();
            form_->Compilation.Gauge1->setVisible(true);
        }
        form_->setEnabled(false);
        if (showsClip_) form_->setCursor(Qt::WaitCursor);
    }
    // The destructor covers an exception that leaves without an explicit End; the ended_ flag
    // makes every later call do nothing.
    ~BuildBusy() { End(); }
    BuildBusy(const BuildBusy&) = delete;
    BuildBusy& operator=(const BuildBusy&) = delete;

    void End() {
        if (ended_) return;
        ended_ = true;
        // Runs while the window is still disabled; enabling first would let the waiting input
        // reach the controls.
        DiscardQueuedInput();
        form_->setEnabled(true);
        // A tool build never showed the clip, gauge or wait cursor, so only the enabling is
        // undone.
        if (!showsClip_) return;
        form_->Compilation.Animate1->Stop();
        form_->Compilation.Animate1->setVisible(false);
        form_->Compilation.Gauge1->setVisible(false);
        form_->unsetCursor();
    }

private:
    TBuilderForm* form_;
    bool showsClip_;
    bool ended_ = false;
};

// Shows where a failed check says; true when the command goes on.
bool Passes(TBuilderForm* form, const BuildCheck& check) {
    // None lets the command go on. Silent stops without a word, Status puts the check's text on
    // the status line and Message shows it in a box; each of the last three returns false.
    switch (check.Stop) {
    case BuildStop::None: return true;
    case BuildStop::Silent: break;
    case BuildStop::Status: form->Frame.TeLabel2->setText(FromAnsi(check.Text)); break;
    case BuildStop::Message: ShowMessage(form, FromAnsi(check.Text)); break;
    }
    return false;
}

// The save dialog, then the builder's own question before an existing file is replaced.
std::optional<QString> ChooseOutput(TBuilderForm* form, const QString& title, const QString& filter,
                                    const QString& lastName) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = title;
    request.filter = filter;
    request.defaultSuffix = QStringLiteral("exe");
    request.initialPath = lastName;
    // The dialog's own overwrite prompt is off because MayReplace asks after the path is chosen.
    request.confirmOverwrite = false;
    return FileDialogs().Run(form, request);
}

bool MayReplace(TBuilderForm* form, const QString& path) {
    std::error_code error;
    // A failed existence check sets error and returns false, so it counts as no file and the build
    // goes ahead without asking.
    if (!std::filesystem::exists(ToAnsi(path), error)) return true;
    const MessageAnswer answer = MessageBoxes().Show(form, QString::fromLatin1(OverwriteText),
                                                     QApplication::applicationName(), MessageIcon::Warning,
                                                     MessageButtons::YesNo);
    // Any answer but No lets the build go on, after pending events are handled.
    if (answer == MessageAnswer::No) return false;
    ProcessMessages();
    return true;
}

}  // namespace

void TBuilderForm::ShowProgress(int percent) { Compilation.Gauge1->setValue(percent); }

void TBuilderForm::BitBtn4Click() {
    Guarded(this, [&] {
        const BuilderState state = ReadWindowState();
        if (!Passes(this, CheckEbookBuild(state, BuilderFolder))) return;
        const std::optional<QString> output = ChooseOutput(this, QStringLiteral("Create eBook"),
                                                           QStringLiteral("eBook Executable|*.exe"), ebookDialogName_);
        if (!output) return;
        // The path is kept as the built file and as the dialog's next start, even if replacing is
        // then declined or the build fails.
        saveEbookFileName_ = *output;
        ebookDialogName_ = *output;
        ProcessMessages();
        if (!MayReplace(this, *output)) return;
        Frame.TeLabel2->setText(QString::fromLatin1(EbookWaitText));
        // The second check runs after the path is chosen, just before writing; only a Status stop
        // replaces the wait text.
        if (!Passes(this, CheckPagesExist(state))) return;

        BuildBusy busy(this, true);
        // Restores the window and resets the status line; used on success, on a blocked output and
        // on any other exception.
        const auto ready = [&] {
            busy.End();
            Frame.TeLabel2->setText(QString::fromLatin1(ReadyText));
        };
        try {
            BuildEbook(state, BuilderFolder, ToAnsi(*output),
                       {[this](int percent) { ShowProgress(percent); }, [] { ProcessMessages(); }}, projectFile_);
        } catch (const BlockedOutputError& error) {
            ready();
            ShowMessage(this, FromAnsi(error.what()));
            return;
        } catch (const MissingPagesError&) {
            // A page went away after the check.
            busy.End();
            ShowMessage(this, QString::fromLatin1(MissingPagesText));
            return;
        } catch (...) {
            ready();
            // Any other error restores the window and status line, then goes on up to Guarded.
            throw;
        }
        ready();
        // Reached only when BuildEbook returned without throwing.
        Frame.TeSpeedButton1->setEnabled(true);
    });
}

void TBuilderForm::BitBtn12Click() {
    Guarded(this, [&] {
        const BuilderState state = ReadWindowState();
        if (!Passes(this, CheckToolBuild(state, BuilderFolder))) return;
        const std::optional<QString> output = ChooseOutput(this, QStringLiteral("Create Orvane"),
                                                           QStringLiteral("Orvane Executable|*.exe"), toolDialogName_);
        if (!output) return;
        toolDialogName_ = *output;
        if (!MayReplace(this, *output)) return;
        Frame.TeLabel2->setText(QString::fromLatin1(ToolWaitText));

        BuildBusy busy(this, false);
        try {
            // No progress callbacks: the tool build shows no gauge.
            BuildTool(state, BuilderFolder, ToAnsi(*output), projectFile_);
        } catch (...) {
            busy.End();
            Frame.TeLabel2->setText(QString::fromLatin1(ReadyText));
            throw;
        }
        busy.End();
        Frame.TeLabel2->setText(QString::fromLatin1(ReadyText));
    });
}

}  // namespace quill::builder
