/*
 * Runs the pre-build checks and the two builds. Each build first refuses an output that is one of
 * its own inputs. It then opens the head file beside the builder and a temporary output that takes
 * the head's permission bits. The head is read into memory and checked as a loadable program, then
 * written with the archive behind it, SizeOfCode is patched and the output is committed. The ebook
 * build also checks the start page and opens every page before any file is opened, so a failing
 * check leaves the disk untouched.
 */
#include "builder/core/BuildCommands.h"

#include "builder/core/PagePaths.h"
#include "builder/core/SettingsWriter.h"
#include "package/AnsiText.h"
#include "package/ExeImage.h"
#include "package/GeneratedPageNames.h"
#include "package/OutputFile.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace quill::builder {

namespace {

bool FileExists(const std::string& path) {
    std::error_code error;
    // The error_code overload does not throw: a missing folder, or a path that cannot be examined,
    // counts as no file.
    return std::filesystem::is_regular_file(path, error);
}

std::string BesideBuilder(const std::string& builderFolder, const char* fileName) {
    return builderFolder + "/" + fileName;
}

// The output must never replace a file the author works from: the builder's own files, every
// listed page and the open project file.
void RefuseSourceFiles(const BuilderState& state, const std::string& builderFolder, const std::string& projectFile,
                       const std::string& output) {
    // Files are compared by FileId rather than by path text, so a different spelling of a path to
    // the same file is still caught.
    const std::optional<FileId> target = FileIdOf(output);
    if (!target) return;  // a new file replaces nothing
    const auto isTarget = [&target](const std::string& path) { return FileIdOf(path) == target; };
    // The stub, viewer library and tool head are checked in both builds, so neither build can
    // overwrite an input of the other.
    for (const char* name : {StubFileName, ViewerLibraryEntryName, ToolHeadFileName})
        if (isTarget(BesideBuilder(builderFolder, name))) throw BlockedOutputError();
    // An empty projectFile means no project is open, so there is nothing to compare.
    if (!projectFile.empty() && isTarget(projectFile)) throw BlockedOutputError();
    for (const std::string& page : state.Pages)
        if (isTarget(PageFilePath(state.Root, page))) throw BlockedOutputError();
}

// Opens every listed page as the build will: MissingPagesError for a page that is not there (or
// is no file), PageFileError for one that leads out of the root or cannot be read.
void OpenEveryPage(const BuilderState& state) {
    const PageFolder folder(state.Root);
    for (const std::string& page : state.Pages) {
        // A name that IsSafePageName rejects gives the missing-pages error, not a PageFileError
        // naming it.
        if (!IsSafePageName(page)) throw MissingPagesError();
        try {
            folder.Open(page);
        } catch (const PageFileError& error) {
            // Only the Missing and NotAFile faults become MissingPagesError; every other fault is
            // rethrown unchanged, so CheckPagesExist can show its own text.
            if (error.Fault() == PageFault::Missing || error.Fault() == PageFault::NotAFile) throw MissingPagesError();
            throw;
        }
    }
}

// The head opened for reading and the temporary output with the head's permission bits.
struct OpenedFiles {
    std::unique_ptr<FileStream> Head;
    std::unique_ptr<OutputFile> Output;
};

OpenedFiles OpenFiles(const std::string& headPath, const std::string& output) {
    OpenedFiles files;
    files.Head = std::make_unique<FileStream>(headPath, FileStream::Mode::Read);
    struct stat st {};
    // The mode is read from the open handle of the file that is copied. Masking with 0777 keeps
    // only the read, write and execute bits, so setuid, setgid and sticky bits never reach the
    // output.
    if (::fstat(files.Head->Handle(), &st) != 0) throw std::runtime_error("Cannot read file \"" + headPath + "\".");
    files.Output = std::make_unique<OutputFile>(output, static_cast<unsigned>(st.st_mode) & 0777u);
    return files;
}

// Appends the archive behind the head, patches SizeOfCode and puts the file in place.
template <class WriteArchive>
void WriteExecutable(OpenedFiles& files, WriteArchive&& writeArchive) {
    FileStream& out = files.Output->Stream();
    MemoryStream head;
    // The whole head is read and its handle closed before the check, so a head that is not a
    // loadable program stops the build before any byte reaches the output.
    CopyRest(*files.Head, head);
    files.Head->Close();
    CheckLoadableImage(head.Bytes(), ElfImageKind::Program, files.Head->Path());
    out.Write(head.Bytes());
    writeArchive(out);
    PatchSizeOfCode(files.Output->Handle());
    // Commit comes last, so every step above must succeed before the output is replaced.
    files.Output->Commit();
}

// A page name as the browser asks the viewer's server for it: the part before "?" or "#", with
// "/" between folders.
std::string RequestedPage(std::string_view name) {
    // Example: "docs\a.htm?x=1#top" becomes "docs/a.htm". With neither "?" nor "#", find_first_of
    // gives npos and substr keeps the whole name.
    std::string page(name.substr(0, name.find_first_of("?#")));
    std::replace(page.begin(), page.end(), '\\', '/');
    return page;
}

}  // namespace

std::string StartPageNotListedText(std::string_view startPage) {
    return "The start page \"" + std::string(startPage) +
           "\" is not in the list of pages. Choose one with \"Assign start page\" on the Files tab.";
}

bool ViewerFindsStartPage(const BuilderState& state) {
    const std::string start = RequestedPage(state.StartPage);
    // The two generated pages are compared before any case folding, so only their exact spelling
    // matches.
    if (start == NavigationPageName || start == AboutPageName) return true;
    // Entries are matched with ASCII letters folded.
    const std::string key = UpperCaseAscii(start);
    // Each listed page goes through the same normalising, so "Docs\Index.HTM" on the list matches
    // a start page of "docs/index.htm?x".
    return std::any_of(state.Pages.begin(), state.Pages.end(),
                       [&key](const std::string& page) { return UpperCaseAscii(RequestedPage(page)) == key; });
}

std::optional<std::int32_t> ParseWindowSize(std::string_view text) {
    std::optional<std::int32_t> value = TryStrToInt(text);
    // Example: "800" gives 800; "0", "2000", "-5" and text that TryStrToInt rejects give nullopt.
    if (!value || *value < 1 || *value > 1999) return std::nullopt;
    return value;
}

BuildCheck CheckEbookBuild(const BuilderState& state, const std::string& builderFolder) {
    // The checks run in the order of the header's description, and the first failing one decides
    // the result; a missing stub ends the check silently before the page list is looked at.
    if (!FileExists(BesideBuilder(builderFolder, StubFileName))) return {BuildStop::Silent, {}};
    if (state.Pages.empty()) return {BuildStop::Status, NoPagesText};
    // Both edits must pass, and either one failing gives the same message.
    if (!ParseWindowSize(state.Width) || !ParseWindowSize(state.Height)) return {BuildStop::Message, BadSizeText};
    if (!ViewerFindsStartPage(state)) return {BuildStop::Message, StartPageNotListedText(state.StartPage)};
    return {};
}

BuildCheck CheckToolBuild(const BuilderState& state, const std::string& builderFolder) {
    if (!FileExists(BesideBuilder(builderFolder, ToolHeadFileName))) return {BuildStop::Silent, {}};
    if (state.Numbers.empty()) return {BuildStop::Status, NoNumbersText};
    return {};
}

BuildCheck CheckPagesExist(const BuilderState& state) {
    try {
        // Runs exactly the opening that BuildEbook runs and turns its two error kinds into message
        // results; any other exception passes through.
        OpenEveryPage(state);
    } catch (const MissingPagesError&) {
        return {BuildStop::Message, MissingPagesText};
    } catch (const PageFileError& error) {
        return {BuildStop::Message, error.what()};
    }
    return {};
}

void BuildEbook(const BuilderState& state, const std::string& builderFolder, const std::string& output,
                const BuildHooks& hooks, const std::string& projectFile) {
    // These checks repeat the window's checks inside the build, so a caller that skips them still
    // gets the errors before anything is opened for writing.
    if (!ViewerFindsStartPage(state)) throw StartPageError(state.StartPage);
    OpenEveryPage(state);
    RefuseSourceFiles(state, builderFolder, projectFile, output);

    // The level comes from the level button's caption; the tool build always uses BestLevelIndex.
    TResourceCollection_v2 writer(state.Root, LevelIndexFromText(state.LevelCaption));
    WriteEbookSettings(state, writer.Settings);
    writer.FileNames = state.Pages;
    writer.ProcessMessages = hooks.ProcessMessages;

    OpenedFiles files;
    try {
        // A failure to open the stub, read its mode or create the temporary output is turned into
        // BlockedOutputError, carrying the system's text.
        files = OpenFiles(BesideBuilder(builderFolder, StubFileName), output);
    } catch (const std::exception& error) {
        throw BlockedOutputError(error.what());
    }
    WriteExecutable(files, [&](FileStream& out) { writer.WriteEbookArchive(out, builderFolder, hooks.Progress); });
}

void BuildTool(const BuilderState& state, const std::string& builderFolder, const std::string& output,
               const std::string& projectFile) {
    // The tool build checks only the output against the source files. Its open failures propagate
    // unwrapped, not as BlockedOutputError.
    RefuseSourceFiles(state, builderFolder, projectFile, output);

    TResourceCollection_v2 writer(state.Root, BestLevelIndex);
    WriteToolSettings(state, writer.Settings);

    OpenedFiles files = OpenFiles(BesideBuilder(builderFolder, ToolHeadFileName), output);
    WriteExecutable(files, [&](FileStream& out) { writer.WriteToolArchive(out); });
}

}  // namespace quill::builder
