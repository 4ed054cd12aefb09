/*
 * Adds the page server's secret header to browser requests aimed at the server's loopback address
 * and port.
 */
#include "viewer/ui/PageSecretInterceptor.h"

#include "viewer/core/EbookManager.h"

#include <QByteArray>
#include <QUrl>

namespace quill::viewer {

bool IsPageServerUrl(const QUrl& url, std::int32_t port) {
    // Scheme, host and port must match exactly: "localhost", or https on the same port, gets no
    // header; QUrl::port gives -1 when the URL names no port.
    return url.isValid() && url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1") &&
           url.port() == port;
}

void PageSecretInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!EbookManager || !IsPageServerUrl(info.requestUrl(), EbookManager->Port)) return;
    const std::string& secret = EbookManager->PageSecret();
    info.setHttpHeader(QByteArray(PageSecretHeader.data(), static_cast<qsizetype>(PageSecretHeader.size())),
                       QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
}

}  // namespace quill::viewer
