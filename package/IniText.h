#pragma once
// An in-memory INI text: the one class that writes and reads settings and project files.
//
// Written form: for each section in order of its first write, "[name]", its lines, then one
// empty line; every line ends with CR LF. Writing a key the section already has (letter case
// ignored) replaces that line in place.
// Read rules: lines split at CR LF, CR or LF (NUL ends the text); each line trimmed of
// characters up to the blank; empty and ";" lines skipped; "[name]" starts a section; lines
// before the first section ignored; "key = value" stored as "key=value"; section and key
// look-ups ignore letter case, and the last occurrence of a section or key wins.

#include <string>
#include <string_view>
#include <vector>

namespace quill {

class MemIniFile {
public:
    struct Section {
        std::string Name;
        std::vector<std::string> Lines;
    };

    MemIniFile() = default;
    // Parses INI text by the read rules.
    static MemIniFile Parse(std::string_view text);

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBytes(std::string_view section, std::string_view key, std::string_view bytes);
    void WriteTextList(std::string_view section, std::string_view key, const std::vector<std::string>& items);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    // Absent or empty: no bytes.
    std::string ReadBytes(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadTextList(std::string_view section, std::string_view key) const;
    // Every stored line of the section ("key=value", or a line without "=").
    std::vector<std::string> ReadSectionValues(std::string_view section) const;

    std::string ToText() const;
    const std::vector<Section>& Sections() const { return sections_; }

private:
    const Section* FindSection(std::string_view name) const;
    const std::string* FindLine(const Section& section, std::string_view key) const;

    std::vector<Section> sections_;
};

}  // namespace quill
