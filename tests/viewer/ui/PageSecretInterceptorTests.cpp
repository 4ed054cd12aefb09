#include "viewer/ui/PageSecretInterceptor.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace quill::viewer {
namespace {

// The secret goes to the page server's own address and port, and nowhere else.
TEST(PageSecretInterceptor, RecognisesOnlyThePageServersOwnAddressAndPort) {
    const struct {
        const char* url;
        bool own;
    } cases[] = {
        {"http://127.0.0.1:5055/index.htm", true},
        {"http://127.0.0.1:5055/", true},
        {"http://127.0.0.1:5055/sub/page.htm?x=1#top", true},
        {"http://user:pw@127.0.0.1:5055/index.htm", true},
        {"http://127.0.0.1:5056/index.htm", false},
        {"http://127.0.0.1/index.htm", false},
        {"http://localhost:5055/index.htm", false},
        {"http://127.0.0.1.example.org:5055/index.htm", false},
        {"http://example.org:5055/127.0.0.1:5055/", false},
        {"https://127.0.0.1:5055/index.htm", false},
        {"ws://127.0.0.1:5055/index.htm", false},
        {"http://[::1]:5055/index.htm", false},
        {"about:blank", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPageServerUrl(QUrl(QString::fromLatin1(c.url)), 5055), c.own) << c.url;
}

}  // namespace
}  // namespace quill::viewer
