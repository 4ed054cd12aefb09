// A real ebook file: the built stub, then an archive written by the archive writer with the
// built viewer library as entry 1, run as a program of its own.
#include "BrowserSupport.h"

#include "builder/core/ArchiveWriter.h"
#include "package/ArchiveFormat.h"
#include "package/ExeImage.h"
#include "package/IniText.h"
#include "package/OutputFile.h"
#include "support/LoopbackSockets.h"
#include "support/ProcessRunner.h"
#include "support/TestSupport.h"
#include "viewer/core/HttpPageServer.h"
#include "viewer/core/PortSearch.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. RunningProgram copies it so the spawned ebook
// inherits the test's environment, display settings included.
extern char** environ;

namespace quill::viewer::test {
namespace {

const std::string BinDir = QUILL_BIN_DIR;

// Writes an ebook as the builder does: stub copy, archive, header patch.
std::string WriteEbook(const TempDir& dir, const BookSettings& settings,
                       const std::vector<std::pair<std::string, std::string>>& pages) {
    // The pages are written to disk under root, and the writer is given only their names. A name
    // such as "sub\\x.htm" is therefore looked up relative to root.
    const std::filesystem::path root = dir.Path() / "pages";
    std::filesystem::create_directories(root);
    builder::TResourceCollection_v2 writer(root.string(), 1);
    for (const auto& [name, text] : pages) {
        WriteFile(root / name, text);
        writer.FileNames.push_back(name);
    }
    // The settings take the same ini text that BookSettingsText makes, parsed back, so the archive
    // carries the keys a builder would write.
    writer.Settings = MemIniFile::Parse(BookSettingsText(settings));
    const std::string target = dir / "book.exe";
    OutputFile output(target, 0755);
    // The stub bytes come first so the archive follows them in the file. The header patch runs on
    // the open handle only after both are written.
    output.Stream().Write(ReadFile(BinDir + "/foliostub.exe"));
    writer.WriteEbookArchive(output.Stream(), BinDir, {});
    PatchSizeOfCode(output.Handle());
    output.Commit();
    return target;
}

// A program running beside the test, watched through a pidfd; killed when still running at the end.
class RunningProgram {
public:
    RunningProgram(const std::string& path, const std::string& errorFile) {
        std::vector<std::string> env;
        // rfind with position 0 tests for a prefix. Under root an inherited
        // QTWEBENGINE_DISABLE_SANDBOX entry is dropped. Otherwise every entry passes through
        // unchanged.
        for (char** e = environ; *e; ++e)
            // As root the viewer library turns the engine's sandbox off itself.
            if (::geteuid() != 0 || std::string_view(*e).rfind("QTWEBENGINE_DISABLE_SANDBOX=", 0) != 0) env.emplace_back(*e);
        // argv holds only the path, so the program gets no arguments. envp points into env's
        // strings, so env must stay alive until posix_spawn returns.
        std::vector<char*> envp, argv = {const_cast<char*>(path.c_str()), nullptr};
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only the child's descriptor 2 is redirected, and O_TRUNC empties the file, so the tests
        // can print just this run's errors when a wait fails.
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int failed = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) throw std::runtime_error("cannot start " + path);
        // A pidfd becomes readable when the process ends, which lets Wait bound its wait with poll
        // instead of blocking in waitpid.
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    }
    // A program that Wait has not yet reaped is killed outright and then waited on for up to 10 s,
    // so it is reaped before the pidfd closes.
    ~RunningProgram() {
        if (Running()) {
            ::kill(pid_, SIGKILL);
            Wait(10000);
        }
        if (pidfd_ >= 0) ::close(pidfd_);
    }

    // This reflects only whether Wait has reaped the program, not a live check of the process.
    bool Running() const { return !ended_; }
    // True when the program ended within ms; status then holds its wait status.
    bool Wait(int ms) {
        if (ended_) return true;
        // With ms of 0 this is a non-blocking check, which is how the WaitFor loops call it. Once
        // reaped, ended_ makes later calls return true without a second waitpid.
        pollfd fd{pidfd_, POLLIN, 0};
        if (::poll(&fd, 1, ms) <= 0) return false;
        ::waitpid(pid_, &Status, 0);
        ended_ = true;
        return true;
    }
    // SIGTERM is sent instead of SIGKILL so the first test can check that the program ended by
    // that signal.
    void Terminate() { ::kill(pid_, SIGTERM); }

    // This is meaningful only after Wait has returned true.
    int Status = 0;

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool ended_ = false;
};

// The 50 ports from FirstServerPort are tried in order, skipping those the browser refuses. The
// first one where the viewer answers is returned, or 0 when none does, and the caller keeps
// polling until it is non-zero.
int ViewerPort() {
    for (int port = FirstServerPort; port < FirstServerPort + 50; ++port)
        if (!IsRefusedByBrowser(port) && test::ViewerAnswers(port)) return port;
    return 0;
}

// The share of the screen in the page's background colour.
double ShareOfColour(const QImage& shot, QColor colour) {
    // Every fourth pixel is sampled in each direction. A pixel matches when the summed absolute
    // channel differences are under 12.
    long hits = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 12)
                ++hits;
        }
    // The divisor is rounded up, so a screen filled with the colour gives slightly under 1. For
    // example, 1920 x 1080 samples 480 x 270 = 129600 pixels, but the divisor is 481 x 271 =
    // 130351, about 0.994.
    return static_cast<double>(hits) / ((shot.height() / 4 + 1) * (shot.width() / 4 + 1));
}

TEST(EbookFile, ShowsItsStartPageAsAProgramOfItsOwn) {
    TempDir dir;
    const std::string ebook = WriteEbook(dir, {}, {{"index.htm", "<html><body style=\"background:#1080f0\">"
                                                                 "<h1>An ebook</h1></body></html>"}});
    RunningProgram program(ebook, dir / "stderr.txt");
    int port = 0;
    // The lambda stores the found port for the later check, and it holds only while the program
    // has not ended. On failure the child's stderr is printed.
    ASSERT_TRUE(WaitFor([&] { return !program.Wait(0) && (port = ViewerPort()) != 0; }, 60000))
        << ReadFile(dir / "stderr.txt");
    EXPECT_TRUE(WaitFor([] {
        // Window id 0 grabs the whole screen. A share above 0.1 passes even when the ebook's
        // window covers only part of it.
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return ShareOfColour(shot, QColor(0x10, 0x80, 0xf0)) > 0.1;
    }, 30000)) << "the start page never showed";
    EXPECT_TRUE(test::ViewerAnswers(port));

    program.Terminate();
    ASSERT_TRUE(program.Wait(20000));
    // The program must have ended by the SIGTERM sent above, not by a normal exit.
    EXPECT_TRUE(WIFSIGNALED(program.Status) && WTERMSIG(program.Status) == SIGTERM) << program.Status;
}

TEST(EbookFile, EndsCleanlyWhenItsLastWindowCloses) {
    TempDir dir;
    const std::string ebook = WriteEbook(
        dir, {}, {{"index.htm", "<html><body>closing<script>"
                                "addEventListener('load', () => setTimeout(() => window.close(), 200));"
                                "</script></body></html>"}});
    RunningProgram program(ebook, dir / "stderr.txt");
    // The page closes its only window 200 ms after loading. The wait is 60 s to cover start-up as
    // well.
    ASSERT_TRUE(WaitFor([&] { return program.Wait(0); }, 60000));
    EXPECT_TRUE(WIFEXITED(program.Status)) << program.Status;
    EXPECT_EQ(WEXITSTATUS(program.Status), 0) << ReadFile(dir / "stderr.txt");
}

TEST(EbookFile, ADamagedCopyExitsWithAClearError) {
    TempDir dir;
    const std::string ebook = WriteEbook(dir, {}, {{"index.htm", "<html><body>text</body></html>"}});
    const std::string bytes = ReadFile(ebook);
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"cut short", bytes.substr(0, bytes.size() - 100), "damaged or cut short"},
        // The viewer library runs and its manager cannot read the settings.
        {"settings damaged",
         ReadFile(BinDir + "/foliostub.exe") +
             BuildRawArchive({{"config.ini", "not zlib"}, {"folioview.dll", Deflate(ReadFile(BinDir + "/folioview.dll"))}}),
         "copy.exe: the ebook cannot be shown: data error"},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file. Its name is the prefix the second message expects.
        const std::string copy = dir / "copy.exe";
        WriteFile(copy, c.bytes);
        // The written copy needs the execute bit before RunProcess can start it.
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
        const ProcessResult result = RunProcess({copy});
        EXPECT_EQ(result.exitCode, 1) << c.what << ": " << result.err;
        EXPECT_EQ(result.signal, 0) << c.what;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
    }
}

TEST(EbookFile, WithoutADisplayItExitsWithAClearError) {
    TempDir dir;
    const std::string ebook = WriteEbook(dir, {}, {{"index.htm", "<html><body>text</body></html>"}});
    // Each set removes or points away the display variables. The first entry names the case in
    // failure messages.
    const std::vector<std::string> environments[] = {
        {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="},
        {"DISPLAY=:64999", "QT_QPA_PLATFORM="},
        {"DISPLAY=", "QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + (dir / "no-compositor")},
    };
    for (const auto& environment : environments) {
        const ProcessResult result = RunProcess({ebook}, environment);
        EXPECT_EQ(result.signal, 0) << environment[0] << ": " << result.err;
        EXPECT_EQ(result.exitCode, 1) << environment[0];
        EXPECT_NE(result.err.find("book.exe: the ebook cannot be shown: cannot open the display"), std::string::npos)
            << result.err;
    }
}

TEST(EbookFile, TheViewerLibraryExportsShowEbookOnly) {
    // nm prints one line per defined dynamic symbol. The check asks for ShowEbook as a text symbol
    // and a single line in all.
    const ProcessResult symbols = RunProcess({"/usr/bin/nm", "-D", "--defined-only", BinDir + "/folioview.dll"});
    ASSERT_EQ(symbols.exitCode, 0) << symbols.err;
    EXPECT_NE(symbols.out.find(" T ShowEbook\n"), std::string::npos) << symbols.out;
    EXPECT_EQ(std::count(symbols.out.begin(), symbols.out.end(), '\n'), 1) << symbols.out;
}

}  // namespace
}  // namespace quill::viewer::test
