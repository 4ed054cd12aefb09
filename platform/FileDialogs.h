#pragma once
// Open and save dialogs go through this seam so that tests choose files without a modal loop.

#include <QString>
#include <optional>

class QWidget;

namespace quill {

struct FileDialogRequest {
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    QString title;
    QString filter;         // "Description|*.ext" pairs as the programs state them
    QString defaultSuffix;  // without the dot
    QString initialPath;
    bool confirmOverwrite = false;  // the save dialog asks before replacing
};

class FileDialogSeam {
public:
    virtual ~FileDialogSeam() = default;
    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<QString> Run(QWidget* parent, const FileDialogRequest& request) = 0;
};

FileDialogSeam& FileDialogs();
void SetFileDialogs(FileDialogSeam* seam);

// "eBook Executable|*.exe|All|*" -> "eBook Executable (*.exe);;All (*)"
QString QtFilterFromPairs(const QString& pairs);

}  // namespace quill
