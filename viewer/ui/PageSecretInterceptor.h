#pragma once
// Proves the viewer's browser engine to the page server: every request the engine makes to the
// server's own address and port carries the manager's page secret in PageSecretHeader; requests
// to any other host or port never do. The page server answers no other client. A page of another
// origin shown in the window gets the secret on its requests to the server too; the request
// handler's answers with a body carry Cross-Origin-Resource-Policy: same-origin, so that page
// cannot use them.

#include <QWebEngineUrlRequestInterceptor>
#include <cstdint>

class QUrl;

namespace quill::viewer {

// url is on the page server at port: "http://127.0.0.1:" + port + "/" + anything.
bool IsPageServerUrl(const QUrl& url, std::int32_t port);

// Installed on the viewer's profile; reads the port and the secret of EbookManager (on the
// window thread, where the engine asks) and adds nothing while there is none.
class PageSecretInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace quill::viewer
