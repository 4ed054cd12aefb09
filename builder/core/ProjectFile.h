#pragma once
// Project files (".qbp"): the whole builder state as INI text, sections params, toolbar, icon,
// brander, compress. A project is the author's own working file: it keeps the passwords as
// typed and is written owner-only (0600). A load checks the whole file before it changes the
// state, so a failed load leaves the state as it was.

#include "builder/core/BuilderState.h"
#include "package/IniText.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quill::builder {

constexpr const char* DefaultProjectFileName = "default.qbp";

class ProjectFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Tells whether file bytes decode as a picture. The window passes decoders of its own; without
// them only the file headers are checked.
using PictureCheck = std::function<bool(std::string_view fileBytes)>;
struct PictureChecks {
    PictureCheck Bitmap;  // a toolbar glyph, .bmp
    PictureCheck Icon;    // the ebook icon, .ico
};

// The keys of a project in their written order.
MemIniFile ProjectIni(const BuilderState& state);
std::string ProjectText(const BuilderState& state);

// Writes the project to path (owner read and write only), replacing an existing file only when
// the whole text was written; raises "Unable to write to <path>" otherwise.
void SaveProject(const BuilderState& state, const std::string& path);

// Applies project text to state. Keys the text lacks take their defaults, except that a slot
// whose glyph key is absent keeps its glyph and a "Maximized" resolution keeps the size texts.
// Text that is not valid UTF-8 (older files are Windows-1252) is read as Windows-1252.
// Raises ProjectFileError, leaving state unchanged, for a glyph or icon that is no picture
// ("Stream read error", "Bitmap image is not valid", "Icon image is not valid") and for a page
// name that leaves the page folder.
void ReadProject(std::string_view text, BuilderState& state, const PictureChecks& checks = {});

// Reads the file and applies it; a file that cannot be read raises the system's error. A
// relative root is taken from the project file's folder, so that a project written beside its
// page folder opens wherever the two lie. A listed page that is a link leading out of that root
// raises ProjectFileError as a ".." name does.
void LoadProject(const std::string& path, BuilderState& state, const PictureChecks& checks = {});

// builderFolder + "/default.qbp".
std::string DefaultProjectPath(const std::string& builderFolder);
// File/New: loads "default.qbp" from the builder's folder; without it nothing changes and the
// result is false.
bool LoadDefaultProject(const std::string& builderFolder, BuilderState& state, const PictureChecks& checks = {});

}  // namespace quill::builder
