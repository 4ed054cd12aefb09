/*
 * Provides the default modal implementation of the file dialog seam and a global switch that lets
 * another implementation replace it. FileDialogs returns the installed seam when one is set, and
 * the built-in modal one otherwise. It also converts "Description|pattern" filters into Qt's
 * filter form.
 */
#include "platform/FileDialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace quill {

namespace {

class ModalFileDialogs final : public FileDialogSeam {
public:
    std::optional<QString> Run(QWidget* parent, const FileDialogRequest& request) override {
        QFileDialog dialog(parent, request.title, request.initialPath, QtFilterFromPairs(request.filter));
        switch (request.kind) {
        case FileDialogRequest::Kind::Open:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
        case FileDialogRequest::Kind::Save:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // Qt confirms overwriting by default, so the option is set only when no confirmation
            // is wanted.
            if (!request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
            break;
        case FileDialogRequest::Kind::Folder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            break;
        }
        if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
        // A cancelled dialog and an accepted dialog with no selection both count as no choice.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
};

ModalFileDialogs defaultSeam;
// Not owned: the caller keeps an installed seam alive until it passes nullptr, which restores the
// modal dialogs.
FileDialogSeam* installed = nullptr;

}  // namespace

FileDialogSeam& FileDialogs() { return installed ? *installed : defaultSeam; }

void SetFileDialogs(FileDialogSeam* seam) { installed = seam; }

QString QtFilterFromPairs(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken two at a time, and an unpaired trailing description is dropped. A ';'
    // between patterns becomes the space Qt uses to separate them, so "Images|*.bmp;*.ico" gives
    // "Images (*.bmp *.ico)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

}  // namespace quill
