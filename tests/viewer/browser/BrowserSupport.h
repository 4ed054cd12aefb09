#pragma once
// Ebooks viewed in the test process, on a real page server and a real browser engine.

#include "package/ResSetup.h"
#include "platform/MessageBoxes.h"
#include "support/ScriptedSeams.h"
#include "viewer/core/EbookManager.h"
#include "viewer/ui/ViewerWindow.h"

#include <QString>
#include <QUrl>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class QWebEnginePage;

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace quill::viewer::test {

using namespace quill::test;  // the shared helpers of tests/support

// Lets events run until done() holds; false when timeoutMs passed first.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000);
// Lets events run until the page has drawn count more frames; false when it draws none.
bool FramesDrawn(QWebEnginePage* page, int count);
// True when the window's browser has no page and no load under way once the engine has run the
// work it was handed (a load is started at once or on the next turn of the loop).
bool NoLoadStarted(TForm1* window);

// The result of a script run in the page's main world.
QVariant RunScript(QWebEnginePage* page, const QString& source);

// A 16 x 16 .ico file image and a 16 x 16 .bmp file image.
std::string IconBytes();
std::string BitmapBytes();

struct ToolSlot {
    bool Present = true;
    std::string Caption;
    std::string Glyph;  // .bmp bytes; empty for none
};

struct BookSettings {
    std::string Title = "A test book";
    std::string Resolution = "800x600";
    bool Resizable = true;
    bool Context = false;
    std::string StartPage = "index.htm";
    std::vector<std::string> Users;
    std::optional<std::string> Icon = IconBytes();  // nothing: no icon key
    std::array<ToolSlot, ToolbarSlotCount> Toolbar = {{{true, "Back", ""},
                                                       {true, "Forward", ""},
                                                       {true, "Refresh", ""},
                                                       {true, "Stop", ""},
                                                       {true, "Print", ""},
                                                       {true, "Search", ""},
                                                       {true, "About", ""},
                                                       {true, "Home", ""}}};
};

std::string BookSettingsText(const BookSettings& settings);
// "config.ini", a stand-in for the viewer library, then the pages.
std::string BookArchive(const BookSettings& settings, const std::vector<std::pair<std::string, std::string>>& pages);

// Records error boxes and messages instead of showing them.
// An ebook viewed in this process: the manager serving on a free port with the input filter,
// and the list of viewer windows. Closing it closes every window and releases everything.
class ViewedBook {
public:
    ViewedBook(const BookSettings& settings, const std::vector<std::pair<std::string, std::string>>& pages);
    // Over an archive made by hand (BookArchive's, say, with an entry damaged).
    explicit ViewedBook(std::string archive);
    ~ViewedBook();
    ViewedBook(const ViewedBook&) = delete;
    ViewedBook& operator=(const ViewedBook&) = delete;

    TEbookManager& Manager() { return *EbookManager; }
    TTransaction_history& History() { return *EbookManager->History; }
    // A new viewer window, as ShowEbook and "New window" make them.
    TForm1* Open();
    std::string Url(std::string_view path) const;

private:
    std::string archive_;
};

// The window shows path after its first load, and no transaction is pending.
bool WaitFirstPage(TForm1* window, std::string_view path);
// Runs action and waits until the window has loaded url, or path on the page server.
bool LoadsAfter(TForm1* window, const std::function<void()>& action, const QUrl& url);
bool LoadsAfter(TForm1* window, const std::function<void()>& action, std::string_view path);
// The page's text as the reader sees it.
QString PageText(TForm1* window);

}  // namespace quill::viewer::test
