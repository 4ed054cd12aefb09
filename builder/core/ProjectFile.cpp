#include "builder/core/ProjectFile.h"

#include "builder/core/PagePaths.h"
#include "builder/core/SettingsWriter.h"
#include "package/AnsiText.h"
#include "package/OutputFile.h"
#include "package/Streams.h"

#include <cstdint>
#include <filesystem>
#include <utility>

namespace quill::builder {

namespace {

constexpr unsigned ProjectFileMode = 0600;

void CheckGlyph(const std::string& bytes, const PictureCheck& decodes) {
    if (bytes.empty()) return;  // an empty glyph
    if (bytes.size() < 14) throw ProjectFileError("Stream read error");
    if (bytes[0] != 'B' || bytes[1] != 'M' || (decodes && !decodes(bytes)))
        throw ProjectFileError("Bitmap image is not valid");
}

void CheckIcon(const std::string& bytes, const PictureCheck& decodes) {
    if (bytes.size() < 6) throw ProjectFileError("Stream read error");
    const unsigned type = static_cast<unsigned char>(bytes[2]) | static_cast<unsigned char>(bytes[3]) << 8;
    if (type > 1 || (decodes && !decodes(bytes))) throw ProjectFileError("Icon image is not valid");
}

ProjectFileError PageOutsideError(const std::string& page) {
    return ProjectFileError("The project lists the page \"" + page +
                            "\", which does not lie inside its page folder; nothing was loaded.");
}

void CheckPages(const std::vector<std::string>& pages) {
    for (const std::string& page : pages)
        if (!IsSafePageName(page)) throw PageOutsideError(page);
}

// A listed page that is a link leading out of the root is refused as a ".." name is. Pages that
// are missing or unreadable load; the build reports them.
void CheckPagesOnDisk(const BuilderState& state) {
    const PageFolder folder(state.Root);
    for (const std::string& page : state.Pages) {
        try {
            folder.Open(page);
        } catch (const PageFileError& error) {
            if (error.Fault() == PageFault::Outside) throw PageOutsideError(page);
        }
    }
}

// A text list whose items may be written in Windows-1252, as in older project files.
std::vector<std::string> ReadTextItems(const MemIniFile& ini, std::string_view section, std::string_view key) {
    std::vector<std::string> items = ini.ReadTextList(section, key);
    for (std::string& item : items) item = TextAsUtf8(item);
    return items;
}

// Width before the first lower-case "x", height after it; both empty without one.
void ApplyResolution(const std::string& value, BuilderState& state) {
    state.Maximized = value == "Maximized";
    if (state.Maximized) return;  // the size edits keep their texts
    const std::size_t x = value.find('x');
    state.Width = x == std::string::npos ? std::string() : value.substr(0, x);
    state.Height = x == std::string::npos ? std::string() : value.substr(x + 1);
}

// The root of a project whose "root" is written relative to the project file's own folder, as
// in a project kept beside its page folder; an absolute root, an empty one and the caption
// before any list ("Root:") stay as they are.
std::string RootBesideProject(const std::string& root, const std::string& projectPath) {
    if (root.empty() || root == "Root:" || root.front() == '/') return root;
    namespace fs = std::filesystem;
    std::string resolved = (fs::absolute(fs::path(projectPath)).parent_path() / root).lexically_normal().string();
    while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
    return resolved;
}

}  // namespace

MemIniFile ProjectIni(const BuilderState& state) {
    MemIniFile ini;
    ini.WriteString("params", "start", state.StartPage);
    ini.WriteTextList("params", "files", state.Pages);
    ini.WriteString("params", "root", state.Root);
    ini.WriteInteger("params", "Totalsize", static_cast<std::int32_t>(state.ListedSize));
    ini.WriteTextList("params", "users", state.Users);
    ini.WriteTextList("params", "bookmarks", state.Bookmarks);
    WriteWindowKeys(state, ini);
    ini.WriteBool("brander", "light", state.Light);
    ini.WriteTextList("brander", "numbers", state.Numbers);
    ini.WriteTextList("brander", "tags", state.Tags);
    ini.WriteString("brander", "password", state.ToolPassword);
    ini.WriteString("compress", "level", state.LevelCaption);
    return ini;
}

std::string ProjectText(const BuilderState& state) { return ProjectIni(state).ToText(); }

void SaveProject(const BuilderState& state, const std::string& path) {
    const std::string text = ProjectText(state);
    try {
        OutputFile output(path, ProjectFileMode);
        output.Stream().Write(text);
        output.Commit();
    } catch (const std::exception&) {
        throw std::runtime_error("Unable to write to " + path);
    }
}

void ReadProject(std::string_view text, BuilderState& state, const PictureChecks& checks) {
    // Older project files are Windows-1252 text: read as such, not a byte is lost.
    const MemIniFile ini = MemIniFile::Parse(TextAsUtf8(text));
    BuilderState loaded = state;

    loaded.StartPage = ini.ReadString("params", "start", "");
    loaded.Pages = ReadTextItems(ini, "params", "files");
    CheckPages(loaded.Pages);
    // Not a number, or empty: no total.
    loaded.ListedSize = static_cast<std::uint32_t>(TryStrToInt(ini.ReadString("params", "Totalsize", "0")).value_or(0));
    loaded.Root = ini.ReadString("params", "root", "");
    loaded.Users = ReadTextItems(ini, "params", "users");
    loaded.Bookmarks = ReadTextItems(ini, "params", "bookmarks");
    loaded.About = TextAsUtf8(ini.ReadBytes("params", "about"));
    loaded.Title = ini.ReadString("params", "title", "");
    loaded.BrandID = ini.ReadString("params", "BrandID", "");
    ApplyResolution(ini.ReadString("params", "Resolution", "800x600"), loaded);
    loaded.Context = ini.ReadBool("params", "Context", false);
    loaded.Resizable = ini.ReadBool("params", "Resizable", true);
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot)
        loaded.Toolbar[slot].Caption = ini.ReadString("toolbar", ToolbarCaptionKeys[slot], "");
    for (std::size_t slot = 0; slot < ToolbarSlotCount; ++slot) {
        ToolSlotState& tool = loaded.Toolbar[slot];
        tool.Enabled = ini.ValueExists("toolbar", ToolbarGlyphKeys[slot]);
        if (!tool.Enabled) continue;  // keeps its glyph
        tool.Glyph = ini.ReadBytes("toolbar", ToolbarGlyphKeys[slot]);
        CheckGlyph(tool.Glyph, checks.Bitmap);
    }
    loaded.Icon = ini.ReadBytes("icon", "bitmap");
    CheckIcon(loaded.Icon, checks.Icon);
    loaded.Light = ini.ReadBool("brander", "light", false);
    loaded.Numbers = ReadTextItems(ini, "brander", "numbers");
    loaded.Tags = ReadTextItems(ini, "brander", "tags");
    loaded.ToolPassword = ini.ReadString("brander", "password", "");
    loaded.LevelCaption = ini.ReadString("compress", "level", "Best compression");

    state = std::move(loaded);
}

void LoadProject(const std::string& path, BuilderState& state, const PictureChecks& checks) {
    BuilderState loaded = state;
    ReadProject(ReadWholeFile(path), loaded, checks);
    loaded.Root = RootBesideProject(loaded.Root, path);
    CheckPagesOnDisk(loaded);
    state = std::move(loaded);
}

std::string DefaultProjectPath(const std::string& builderFolder) {
    return builderFolder + "/" + DefaultProjectFileName;
}

bool LoadDefaultProject(const std::string& builderFolder, BuilderState& state, const PictureChecks& checks) {
    const std::string path = DefaultProjectPath(builderFolder);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return false;
    LoadProject(path, state, checks);
    return true;
}

}  // namespace quill::builder
