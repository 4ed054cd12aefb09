/*
 * Parses INI text into sections of stored lines and keeps them in that order. Look-ups search from
 * the end, so the last section or key of a name wins. Writes replace that last line or append a
 * new one. Typed reads and writes turn their values into text with the codec helpers and go
 * through ReadString and WriteString.
 */
#include "package/IniText.h"

#include "package/AnsiText.h"
#include "package/ValueCodec.h"

namespace quill {

namespace {

// The text before the first "=", so "a=b=c" has key "a"; a line without "=" gives an empty key.
std::string_view KeyOf(std::string_view line) {
    std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view{} : line.substr(0, eq);
}

}  // namespace

MemIniFile MemIniFile::Parse(std::string_view text) {
    MemIniFile ini;
    Section* current = nullptr;
    for (const std::string& raw : SplitLines(text)) {
        std::string_view line = TrimControl(raw);
        if (line.empty() || line.front() == ';') continue;
        // The name is trimmed inside the brackets, so "[ Main ]" is "Main". A repeated name starts
        // a second section, which later look-ups find first.
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            ini.sections_.push_back({std::string(TrimControl(line.substr(1, line.size() - 2))), {}});
            current = &ini.sections_.back();
            continue;
        }
        // Lines before the first section have no place to go and are dropped.
        if (current == nullptr) continue;
        std::size_t eq = line.find('=');
        // A line without "=" is kept, and ReadSectionValues returns it, but no key look-up ever
        // finds it.
        if (eq == std::string_view::npos) {
            current->Lines.emplace_back(line);
        } else {
            // Only the first "=" splits the line, so "a = b=c" is stored as "a=b=c".
            std::string stored(TrimControl(line.substr(0, eq)));
            stored += '=';
            stored += TrimControl(line.substr(eq + 1));
            current->Lines.push_back(std::move(stored));
        }
    }
    return ini;
}

// The last section of that name.
template <class Sections>
auto* LastSection(Sections& sections, std::string_view name) {
    // Works for const and non-const lists alike; the typed null lets both returns deduce the same
    // pointer type.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        if (SameTextAscii(it->Name, name)) return &*it;
    return decltype(&*sections.rbegin())(nullptr);
}

// The last "key=value" line of that key.
template <class Lines>
auto* LastLine(Lines& lines, std::string_view key) {
    // The "=" check keeps a line without "=" from matching an empty key through its empty KeyOf.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->find('=') != std::string::npos && SameTextAscii(KeyOf(*it), key)) return &*it;
    return decltype(&*lines.rbegin())(nullptr);
}

const MemIniFile::Section* MemIniFile::FindSection(std::string_view name) const {
    return LastSection(sections_, name);
}

const std::string* MemIniFile::FindLine(const Section& section, std::string_view key) const {
    return LastLine(section.Lines, key);
}

void MemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // A new section takes the name exactly as given. An existing line keeps its place, but its key
    // takes the letter case written now.
    Section* target = LastSection(sections_, section);
    if (target == nullptr) {
        sections_.push_back({std::string(section), {}});
        target = &sections_.back();
    }
    // Neither key nor value is trimmed here, unlike in Parse.
    std::string line(key);
    line += '=';
    line += value;
    if (std::string* existing = LastLine(target->Lines, key))
        *existing = std::move(line);
    else
        target->Lines.push_back(std::move(line));
}

void MemIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, EncodeBool(value));
}

void MemIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void MemIniFile::WriteBytes(std::string_view section, std::string_view key, std::string_view bytes) {
    WriteString(section, key, EncodeHex(bytes));
}

void MemIniFile::WriteTextList(std::string_view section, std::string_view key,
                               const std::vector<std::string>& items) {
    WriteString(section, key, EncodeTextList(items));
}

bool MemIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool MemIniFile::ValueExists(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    return s != nullptr && FindLine(*s, key) != nullptr;
}

std::string MemIniFile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
    const Section* s = FindSection(section);
    const std::string* line = s ? FindLine(*s, key) : nullptr;
    if (line == nullptr) return std::string(fallback);
    // Everything after the first "=", already trimmed when the line came from Parse.
    return line->substr(line->find('=') + 1);
}

bool MemIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    // An absent key returns fallback without decoding anything.
    if (!ValueExists(section, key)) return fallback;
    return DecodeBool(ReadString(section, key, ""), fallback);
}

std::string MemIniFile::ReadBytes(std::string_view section, std::string_view key) const {
    return DecodeHex(ReadString(section, key, ""));
}

std::vector<std::string> MemIniFile::ReadTextList(std::string_view section, std::string_view key) const {
    return DecodeTextList(ReadString(section, key, ""));
}

std::vector<std::string> MemIniFile::ReadSectionValues(std::string_view section) const {
    const Section* s = FindSection(section);
    // A copy of the lines; an absent section gives an empty list.
    return s ? s->Lines : std::vector<std::string>{};
}

// Every section, the last included, ends with an empty line. Lines that Parse skipped, such as ";"
// comments, do not come back.
std::string MemIniFile::ToText() const {
    std::string text;
    for (const Section& section : sections_) {
        text += '[';
        text += section.Name;
        text += "]\r\n";
        for (const std::string& line : section.Lines) {
            text += line;
            text += "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace quill
