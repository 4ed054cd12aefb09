#pragma once
// The viewer window's rules that need no widgets: local URLs, the transaction steps of its
// browser events, the pace of the search, and the reading of the window size setting.

#include "package/GeneratedPageNames.h"
#include "viewer/core/TransactionHistory.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quill::viewer {

// "http://127.0.0.1:" + portText + "/" + path, nothing escaped.
std::string LocalUrl(std::string_view portText, std::string_view path);

// The text of a URL as the browser reads it: every "\" a "/" (archive names keep "\" between
// folders; an http URL never does).
std::string BrowserUrl(std::string_view url);

// A navigation needs a transaction when its URL holds "127.0.0.1:" + portText anywhere.
bool IsLocalNavigation(std::string_view url, std::string_view portText);

// TransTimer: 1000 ms from construction, 1500 ms once the window is made and after every
// document, 30000 ms after a print.
inline constexpr int DesignTimerInterval = 1000;
inline constexpr int TransTimerInterval = 1500;
inline constexpr int PrintTimerInterval = 30000;

// The search repaints its progress at most this often, and lets window messages run at most
// this often.
inline constexpr std::chrono::milliseconds SearchProgressInterval{200};
inline constexpr std::chrono::milliseconds SearchMessageInterval{50};

inline constexpr std::string_view CommittedText = "Commited";
inline constexpr std::string_view PendingText = "Pending";
inline constexpr std::string_view TimerCommittedText = "T-Commited";
inline constexpr std::string_view PrintTransactionName = "print::webpage";

// A document has loaded: commits one transaction; the status text that follows.
std::string CommitOnDocumentComplete(TTransaction_history& history);
// A timer tick: while the browser is idle and a transaction is pending, commits exactly one
// and gives the status text; otherwise nothing happens.
std::optional<std::string> CommitOnTimerTick(TTransaction_history& history, bool browserBusy);

// Whether the page title says more than its address. The engine gives an untitled page a
// title made of its address, with or without the scheme.
bool TitleDiffersFromUrl(std::string_view title, std::string_view url);

// The window size setting: exactly "Maximized", or width "x" height.
inline constexpr std::string_view MaximizedResolution = "Maximized";
struct ResolutionParts {
    std::string Width;   // the text before the first lower-case "x"; empty without one
    std::string Height;  // the text after it; empty without one
};
ResolutionParts SplitResolution(std::string_view resolution);

// A text that is not a whole number.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The integer of a setting's text; raises EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

}  // namespace quill::viewer
