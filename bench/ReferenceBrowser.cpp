// The least an ebook's start can take: a minimal Qt WebEngine program that shows one page from
// a file (or an http:// address) in an 800 x 600 window centred on the screen, as the ebook's
// window is, with an off-the-record profile as the viewer uses.
//   quill_reference_browser <page file | http:// address>

#include <QApplication>
#include <QScreen>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    QWebEngineProfile profile;  // no storage name: off the record
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&profile, &view));
    view.resize(800, 600);
    view.move(view.screen()->availableGeometry().center() - view.rect().center());
    const QString target = QString::fromLocal8Bit(argv[1]);
    view.load(target.startsWith(QLatin1String("http://")) ? QUrl(target) : QUrl::fromLocalFile(target));
    view.show();
    return app.exec();
}
