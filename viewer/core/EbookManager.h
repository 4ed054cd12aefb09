#pragma once
// The one shared object of the viewer: the ebook's settings, the archive reader, the
// transaction list, the page server on 127.0.0.1 and the input hooks.
//
// Threads: the manager is made on any one thread (ShowEbook makes it on a thread of its own
// while the application object is made) and then handed to the window thread, which destroys it
// and calls everything below; the page server's connection threads run ServePage, and its
// workers the work that ServePage leaves to them (entry checks, login checks). Setup, Invoker,
// Port, PortText and the page secret are only read once the manager exists; Authorized is
// atomic; the highlight settings are set and read as one under a lock; History locks each of
// its operations.
//
// Only the viewer's own browser engine is answered: it sends the page secret with every request
// (viewer/ui/PageSecretInterceptor.h). Any other request gets the answer given while no
// navigation is pending and changes nothing. A request with the secret is answered whether a
// navigation is pending or not; the transaction list stays for the status text and printing,
// and a missing page still commits one pending navigation.

#include "package/ResInvoker.h"
#include "package/ResSetup.h"
#include "viewer/core/BasicLogin.h"
#include "viewer/core/EntryBody.h"
#include "viewer/core/InputHook.h"
#include "viewer/core/PageRequest.h"
#include "viewer/core/PortSearch.h"
#include "viewer/core/TransactionHistory.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace quill::viewer {

class HttpPageServer;

struct ManagerOptions {
    // false: no port search and no server; Port is FirstPort and ServePage still answers.
    bool Listen = true;
    std::int32_t FirstPort = FirstServerPort;
    // The secret the viewer's browser engine sends in PageSecretHeader; empty: one drawn at
    // random. Anything but visible ASCII characters cannot be sent and is refused.
    std::string PageSecret;
    // Installs the input filter at the end of the manager's creation; without one the manager
    // installs none until InstallInputHooks is called.
    InputHookFactory InstallHooks;
    // The most an entry may inflate to when it is served; lowered by tests.
    std::uint64_t InflateLimit = MaxInflatedEntrySize;
};

// Search highlighting of served pages, read by a request as one.
struct HighlightState {
    bool Highlight = false;
    std::string SearchText;
    bool CaseSensitive = false;
};

inline constexpr std::string_view TransactionNotInitiatedText =
    "<H2>Internal error : Transaction was not initiated</H2>";
inline constexpr std::string_view PageNotFoundText = "<h2>The given page was not found in eBook</h2>";
inline constexpr std::string_view LoginRealm = "Protected";

class TEbookManager {
public:
    // Reads the settings of the archive at archive (every "config.ini" entry), then, when
    // options.Listen, finds a port from options.FirstPort upward and serves there.
    // Raises what its steps raise: a damaged settings entry, an unusable page secret, no port
    // left to listen on.
    explicit TEbookManager(const void* archive, ManagerOptions options = {});
    // Stops the server and joins its threads before anything they read is released.
    ~TEbookManager();
    TEbookManager(const TEbookManager&) = delete;
    TEbookManager& operator=(const TEbookManager&) = delete;

    // The page server's request handler; safe to call from several threads at once. A login
    // that has to derive a key is left to the answer's Deferred work.
    PageResponse ServePage(const PageRequest& request);
    // The secret the viewer's browser engine sends in PageSecretHeader.
    const std::string& PageSecret() const { return pageSecret_; }

    std::string BuildNavigationPage() const;
    std::string BuildAboutPage() const;

    // Installs the input filter through install (on the window thread): keyboard always, right
    // clicks on the page too unless Setup.Context allows the page's context menu.
    void InstallInputHooks(const InputHookFactory& install);

    // Highlight on with this text; a search result click does this before it navigates.
    void SetHighlight(std::string searchText, bool caseSensitive);
    // Highlight off (a document has loaded); the search text and case stay.
    void ClearHighlight();
    HighlightState Highlight() const;

    std::int32_t Port = 0;
    std::string PortText;
    std::unique_ptr<TTransaction_history> History;
    std::unique_ptr<HttpPageServer> Server;
    std::unique_ptr<TRes_invoker> Invoker;
    TResSetup Setup;
    // True once a request has passed the login, or from the start when Setup.Users is empty.
    // ServePage does not read it: a login once does not open the ebook to every later request,
    // each request for an entry carries its credentials (the engine sends them again for the
    // realm) and passes the login itself. It stays as the record that someone has logged in.
    std::atomic<bool> Authorized{false};
    // The one input filter (keyboard always); null when none was installed.
    std::unique_ptr<InputHook> KeyboardHook;
    // The filter also swallows right clicks on the browser's page (Setup.Context is false).
    bool MouseHook = false;

private:
    // Whether the work that ServePage leaves to the server's workers may still use the manager:
    // such work holds the lock shared while it does, the destructor sets ended under it.
    struct ServingLife {
        std::shared_mutex Lock;
        bool Ended = false;
    };

    void StartServer(std::int32_t firstPort);
    // Stops the server, then waits for work that still uses the manager and ends the rest.
    void StopServing();
    // The login of an entry request: nothing when it may be served now, else the answer (the
    // login prompt, or work that checks the credentials and then serves the entry).
    std::optional<PageResponse> LoginAccepts(const PageRequest& request);
    // An entry request past the login.
    PageResponse ServeEntry(const PageRequest& request);
    // The entries whose key matches the path, in directory order.
    std::vector<std::int32_t> MatchingEntries(const std::string& path) const;
    // The answer for the entries given their checks, one each: the first one's error, the
    // not-found page (committing) when all are empty, else their bytes, highlighted on an HTML
    // page while highlighting is on, else the stored stream when the request takes deflate and
    // one matches.
    PageResponse AnswerEntries(const std::string& path, const std::vector<std::int32_t>& entries,
                               const std::vector<EntryCheck>& checks, bool acceptsDeflate,
                               const HighlightState& highlight);

    // EntryKey and index of every entry, sorted by key, then by index.
    std::vector<std::pair<std::string, std::int32_t>> entryKeys_;
    std::string pageSecret_;
    // Shared with the login work, which may run on after the manager is gone: the users lines
    // (a copy of Setup.Users), the check and its memory of accepted credentials.
    std::shared_ptr<const std::vector<std::string>> users_;
    std::shared_ptr<LoginCheck> login_;
    std::shared_ptr<ServingLife> life_ = std::make_shared<ServingLife>();
    EntryChecks checks_;
    mutable std::mutex highlightLock_;
    HighlightState highlight_;
};

// The archive address the stub handed over, and the one manager (owned by ShowEbook).
extern const void* EbookResources;
extern TEbookManager* EbookManager;

}  // namespace quill::viewer
