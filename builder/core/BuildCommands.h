#pragma once
// "Create eBook" and "Create Brander" without the window: the checks in the order the window
// makes them, their texts, and the two builds. A build writes a temporary file beside the
// output and replaces the output only when everything succeeded.

#include "builder/core/ArchiveWriter.h"
#include "builder/core/BuilderState.h"
#include "builder/core/PagePaths.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quill::builder {

// Files beside the builder.
constexpr const char* StubFileName = "foliostub.exe";
constexpr const char* ToolHeadFileName = "orvane.exe";

// Texts of the two commands.
constexpr const char* NoPagesText = "You have to specify pages in list";
constexpr const char* BadSizeText = "eBook size must be valid positive number < 2000";
constexpr const char* OverwriteText = "File already exixts. Overrite?";
constexpr const char* EbookWaitText = "Wait for a moment while ebook is preparing...";
constexpr const char* ToolWaitText = "Wait for a moment while Orvane is preparing...";
constexpr const char* MissingPagesText = "One or more files in the list do not exist";
constexpr const char* BlockedText = "File is being blocked by another application";
constexpr const char* ReadyText = "Ready.";
constexpr const char* NoNumbersText = "You have to specify branding numbers";

// The message for a start page that the viewer would not find.
std::string StartPageNotListedText(std::string_view startPage);

// Where a check that stops a command shows its text.
enum class BuildStop {
    None,     // go on
    Silent,   // stop without any sign
    Status,   // the text goes to the status line
    Message,  // the text goes to a message box
};

struct BuildCheck {
    BuildStop Stop = BuildStop::None;
    std::string Text;
    explicit operator bool() const { return Stop == BuildStop::None; }
};

// A window size edit: a whole number (the platform's conversion) from 1 to 1999.
std::optional<std::int32_t> ParseWindowSize(std::string_view text);

// True when the ebook's viewer finds the start page: one of the listed pages, where letter case
// of ASCII letters makes no difference, or one of the two pages it makes itself, spelt exactly
// (GeneratedPageNames.h). "\" and "/" are the same, and a "?" or "#" part is not compared.
bool ViewerFindsStartPage(const BuilderState& state);

// "Create eBook" before its save dialog: the stub beside the builder (else silent), a page
// list (else the status text), both size edits (else the size message), a start page the
// viewer finds (else a message that names it).
BuildCheck CheckEbookBuild(const BuilderState& state, const std::string& builderFolder);
// "Create Brander" before its save dialog: the tool head (else silent), a number list (else
// the status text).
BuildCheck CheckToolBuild(const BuilderState& state, const std::string& builderFolder);
// After the overwrite question: every listed page opens as a file inside the root. A page that
// is not there, or is no file, gives the missing-pages message; one that leads out of the root
// or cannot be read, a message that names it.
BuildCheck CheckPagesExist(const BuilderState& state);

// The output could not be opened, or is one of the files the build reads. The message is the
// blocked text, followed on a line of its own by the system's reason when there is one.
class BlockedOutputError : public std::runtime_error {
public:
    BlockedOutputError() : std::runtime_error(BlockedText) {}
    explicit BlockedOutputError(const std::string& reason)
        : std::runtime_error(std::string(BlockedText) + "\n" + reason) {}
};
// The start page names neither a listed page nor a page the viewer makes.
class StartPageError : public std::runtime_error {
public:
    explicit StartPageError(std::string_view startPage) : std::runtime_error(StartPageNotListedText(startPage)) {}
};
// A listed page vanished or leaves the root.
class MissingPagesError : public std::runtime_error {
public:
    MissingPagesError() : std::runtime_error(MissingPagesText) {}
};

struct BuildHooks {
    TProgressCallback Progress;            // percentage of pages written
    std::function<void()> ProcessMessages; // lets pending window messages run after each page
};

// Writes the ebook: the stub's bytes, the archive at the level of the level caption, the
// SizeOfCode patch; the output gets the stub's permission bits. Raises StartPageError,
// MissingPagesError, or PageFileError naming the page, before anything is touched; BlockedOutputError when the
// output is a file the build must not replace (same device and inode: the stub, the viewer
// library, the tool head, a listed page, the open projectFile) or when the stub or the output
// cannot be opened (then with the system's reason); any other error as it comes. On every
// error an existing output stays as it was.
void BuildEbook(const BuilderState& state, const std::string& builderFolder, const std::string& output,
                const BuildHooks& hooks = {}, const std::string& projectFile = {});

// Writes the rebranding tool: the tool head's bytes and an archive with the tool's settings
// alone, at best compression, and the SizeOfCode patch. Raises BlockedOutputError when the
// output is one of the files an ebook build refuses; any other error as it comes.
void BuildTool(const BuilderState& state, const std::string& builderFolder, const std::string& output,
               const std::string& projectFile = {});

}  // namespace quill::builder
