/*
 * Builds and tears down the ebook manager. The constructor reads the archive's settings through
 * TRes_invoker and prepares login state, the page secret, the history and a sorted entry index. It
 * then either starts the HTTP page server on the first usable port or just records the port, and
 * it may install input hooks. StopServing stops the server and marks the shared life state as
 * ended; the destructor calls it first and then releases the rest. Highlight state has its own
 * mutex, and every access to it takes that mutex.
 */
#include "viewer/core/EbookManager.h"

#include "package/ArchiveFormat.h"
#include "viewer/core/GeneratedPages.h"
#include "viewer/core/HttpPageServer.h"
#include "viewer/core/PageSecret.h"
#include "viewer/core/RequestPath.h"

#include <algorithm>
#include <stdexcept>

namespace quill::viewer {

const void* EbookResources = nullptr;
TEbookManager* EbookManager = nullptr;

TEbookManager::TEbookManager(const void* archive, ManagerOptions options) : checks_(options.InflateLimit) {
    Invoker = std::make_unique<TRes_invoker>(archive);
    Authorized = false;
    {
        // The settings stream is scoped so it is released as soon as the setup has been read.
        MemoryStream settings = Invoker->ExtractSettingsText();
        TResSetupObject(settings).ReadSetup(Setup);
    }
    // A setup with no users lines needs no login, so the manager starts out authorized.
    if (Setup.Users.empty()) Authorized = true;
    // The users lines are copied into a shared, read-only vector that can be handed on without
    // copying again.
    users_ = std::make_shared<const std::vector<std::string>>(Setup.Users);
    login_ = std::make_shared<LoginCheck>();
    // An empty option means a random secret; a given one must pass IsUsablePageSecret, or
    // construction fails.
    if (options.PageSecret.empty())
        pageSecret_ = RandomPageSecret();
    else if (IsUsablePageSecret(options.PageSecret))
        pageSecret_ = std::move(options.PageSecret);
    else
        throw std::runtime_error("The page server's secret (QUILL_PAGE_SECRET) may hold only visible ASCII characters.");
    History = std::make_unique<TTransaction_history>();
    const std::int32_t count = Invoker->EntryCount();
    // A negative entry count reserves nothing, and the loop below then adds no entries.
    entryKeys_.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) entryKeys_.emplace_back(EntryKey(EntryName(Invoker->GetEntry(i))), i);
    // Sorted once here, after every entry key is in.
    std::sort(entryKeys_.begin(), entryKeys_.end());

    try {
        if (options.Listen) {
            StartServer(options.FirstPort);
        } else {
            // Without listening, the port is still recorded so built pages carry a port text.
            Port = options.FirstPort;
            PortText = std::to_string(Port);
        }
        if (options.InstallHooks) InstallInputHooks(options.InstallHooks);
    } catch (...) {
        StopServing();  // before the members it reads go
        throw;
    }
}

void TEbookManager::StartServer(std::int32_t firstPort) {
    // The handler captures this, which is why the server is stopped before any member it reads is
    // released.
    Server = std::make_unique<HttpPageServer>([this](const PageRequest& request) { return ServePage(request); });
    // A port held by another viewer or another program cannot be bound: it is passed over at
    // once, as are the ports the browser refuses. A probe could only confirm that a port bound
    // here has no other server, and waits for the time-out of a holder that never answers.
    for (std::int32_t port = firstPort; port <= LastTcpPort; ++port) {
        // Ports the browser refuses, and ports that fail to bind, are skipped in ascending order.
        if (IsRefusedByBrowser(port) || !Server->Bind(port)) continue;
        // Everything a request reads is in place before the first one is accepted.
        Port = port;
        PortText = std::to_string(port);
        Server->Start();
        return;
    }
    // Reached only when every port from firstPort to LastTcpPort was refused or failed to bind.
    throw std::runtime_error("The eBook found no free TCP port from " + std::to_string(firstPort) +
                             " to " + std::to_string(LastTcpPort) + " for its page server.");
}

void TEbookManager::StopServing() {
    if (Server) Server->Stop();
    Server.reset();
    // Ended is set while holding life_->Lock, so code that holds that lock sees the change only
    // before or after, never halfway.
    std::unique_lock ending(life_->Lock);
    life_->Ended = true;
}

TEbookManager::~TEbookManager() {
    // The server stops first so no request is running while History, Invoker and Setup are
    // released.
    StopServing();
    History.reset();
    Invoker.reset();
    FreeResSetup(Setup);
    KeyboardHook.reset();
    MouseHook = false;
}

void TEbookManager::InstallInputHooks(const InputHookFactory& install) {
    // Mouse filtering is asked for exactly when the setup's Context flag is off.
    MouseHook = !Setup.Context;
    KeyboardHook = install(MouseHook);
    // A factory that returns no hook also turns mouse filtering off.
    if (!KeyboardHook) MouseHook = false;
}

std::string TEbookManager::BuildNavigationPage() const { return viewer::BuildNavigationPage(Setup, PortText); }

std::string TEbookManager::BuildAboutPage() const { return viewer::BuildAboutPage(Setup, PortText); }

void TEbookManager::SetHighlight(std::string searchText, bool caseSensitive) {
    std::lock_guard guard(highlightLock_);
    // Replaces the text and case flag together; ClearHighlight only clears the flag and keeps the
    // last text.
    highlight_ = {true, std::move(searchText), caseSensitive};
}

void TEbookManager::ClearHighlight() {
    std::lock_guard guard(highlightLock_);
    highlight_.Highlight = false;
}

HighlightState TEbookManager::Highlight() const {
    std::lock_guard guard(highlightLock_);
    // Returns a copy taken under the lock, so callers never touch the shared state directly.
    return highlight_;
}

}  // namespace quill::viewer
