#pragma once
// Tool files and ebooks for the rebranding tool's tests, written by the builder's archive writer.

#include "builder/core/ArchiveWriter.h"
#include "package/ArchiveFormat.h"
#include "package/ResInvoker.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quill::branding::test {

using namespace quill::test;  // the shared helpers of tests/support

inline std::string Signature() {
    return std::string(reinterpret_cast<const char*>(ArchiveSignature), ArchiveSignatureSize);
}

// A program head that holds the signature once, as the stub and the tool executable do.
inline std::string FakeHead(const std::string& tag = "program") {
    return "\x7f" "ELF head of " + tag + " " + Signature() + std::string(40, '\0') + " end of head ";
}

struct ToolOptions {
    std::vector<std::string> Numbers = {"0123456789ABCDEF"};
    std::vector<std::string> Tags = {"NAME", "SITE"};
    bool Light = false;
    std::string Password;
};

// head + a tool archive whose "config.ini" holds section "brander".
inline void WriteToolFile(const std::string& path, const std::string& head, const ToolOptions& options) {
    builder::TResourceCollection_v2 writer(std::filesystem::path(path).parent_path().string(), BestLevelIndex);
    writer.Settings.WriteBool("brander", "light", options.Light);
    writer.Settings.WriteTextList("brander", "numbers", options.Numbers);
    writer.Settings.WriteTextList("brander", "tags", options.Tags);
    writer.Settings.WriteString("brander", "password", options.Password);
    FileStream out(path, FileStream::Mode::Create, 0755);
    out.Write(head);
    writer.WriteToolArchive(out);
}

struct EbookOptions {
    std::string BrandID = "0123456789ABCDEF";
    std::string Level = "Best compression";
    // Page names ("\" between folders) and contents.
    std::vector<std::pair<std::string, std::string>> Pages = {{"index.htm", "<b>NAME</b> at SITE"}};
    std::string Library = LoadableLibrary();
};

// head + an ebook archive: "config.ini", "folioview.dll", then the pages. Pages and library are
// staged in a folder beside path.
inline void WriteEbookFile(const std::string& path, const std::string& head, const EbookOptions& options) {
    const std::filesystem::path stage = std::filesystem::path(path).string() + ".pages";
    std::filesystem::create_directories(stage);
    WriteFile(stage / "folioview.dll", options.Library);
    builder::TResourceCollection_v2 writer((stage / "root").string(), LevelIndexFromText(options.Level));
    for (const auto& [name, content] : options.Pages) {
        std::string relative = name;
        for (char& c : relative)
            if (c == '\\') c = '/';
        std::filesystem::create_directories((stage / "root" / relative).parent_path());
        WriteFile(stage / "root" / relative, content);
        writer.FileNames.push_back(name);
    }
    writer.Settings.WriteString("params", "BrandID", options.BrandID);
    writer.Settings.WriteString("compress", "level", options.Level);
    FileStream out(path, FileStream::Mode::Create, 0755);
    out.Write(head);
    writer.WriteEbookArchive(out, stage.string(), {});
}

}  // namespace quill::branding::test
