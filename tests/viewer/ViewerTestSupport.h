#pragma once
// Ebooks in memory for the viewer tests: settings text, an archive and a manager over it.

#include "package/AnsiText.h"
#include "package/IniText.h"
#include "package/ValueCodec.h"
#include "support/TestSupport.h"
#include "viewer/core/EbookManager.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill::viewer::test {

using namespace quill::test;  // the shared helpers of tests/support

struct EbookSettings {
    std::vector<std::string> Users;
    std::vector<std::string> Bookmarks;
    std::vector<std::string> About;
    std::string StartPage = "index.htm";
    bool Context = false;
};

inline std::string SettingsText(const EbookSettings& settings) {
    MemIniFile ini;
    ini.WriteString("params", "start", settings.StartPage);
    ini.WriteBytes("params", "about", JoinLinesCrLf(settings.About));
    ini.WriteBool("params", "Context", settings.Context);
    std::string text = ini.ToText();
    // Users and bookmarks are whole lines of their sections.
    text += "[users]\r\n";
    for (const auto& line : settings.Users) text += line + "\r\n";
    text += "[bookmarks]\r\n";
    for (const auto& line : settings.Bookmarks) text += line + "\r\n";
    return text;
}

// An archive that lives as long as the manager over it.
struct Ebook {
    Ebook(const std::vector<std::pair<std::string, std::string>>& files, ManagerOptions options)
        : Archive(BuildArchive(files)), Manager(std::make_unique<TEbookManager>(Archive.data(), std::move(options))) {}
    Ebook(std::string rawArchive, ManagerOptions options)
        : Archive(std::move(rawArchive)), Manager(std::make_unique<TEbookManager>(Archive.data(), std::move(options))) {}

    Ebook(const Ebook&) = delete;
    Ebook& operator=(const Ebook&) = delete;

    std::string Archive;
    std::unique_ptr<TEbookManager> Manager;
};

// The secret the tests' managers take, as the viewer's engine would send it.
inline const std::string EngineSecret = "engine-secret-of-the-tests";

inline ManagerOptions Offline() {
    ManagerOptions options;
    options.Listen = false;
    options.PageSecret = EngineSecret;
    return options;
}

// An ebook whose manager does not listen; its port text is "5055".
inline Ebook OfflineEbook(const EbookSettings& settings, std::vector<std::pair<std::string, std::string>> pages) {
    pages.insert(pages.begin(), {"config.ini", SettingsText(settings)});
    return Ebook(pages, Offline());
}

// A request of the viewer's engine (with EngineSecret).
inline PageRequest Request(std::string path, std::optional<std::string> authorization = std::nullopt) {
    PageRequest request;
    request.Path = std::move(path);
    request.Host = "127.0.0.1:5055";
    request.Authorization = std::move(authorization);
    request.Secret = EngineSecret;
    return request;
}

// The same request from another client: no secret, or a wrong one.
inline PageRequest ForeignRequest(std::string path, std::optional<std::string> secret = std::nullopt) {
    PageRequest request = Request(std::move(path));
    request.Secret = std::move(secret);
    return request;
}

// The handler's answer, after the work it left for the server, with a streamed body read into
// Body.
inline PageResponse Served(TEbookManager& manager, const PageRequest& request) {
    PageResponse response = manager.ServePage(request);
    while (response.Deferred) response = response.Deferred(std::stop_token());
    response.ReadStreamIntoBody();
    return response;
}

inline std::string Base64(std::string_view bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
    }
    if (bytes.size() - i == 1) {
        unsigned v = (unsigned char)bytes[i] << 16;
        out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
    } else if (bytes.size() - i == 2) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
    }
    return out;
}

inline std::string BasicAuth(std::string_view user, std::string_view password) {
    return "Basic " + Base64(std::string(user) + ":" + std::string(password));
}

}  // namespace quill::viewer::test
