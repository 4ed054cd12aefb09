/*
 * Tests LoginCheck over a user list of "name=value" entries. A CountingCheck wraps CheckPassword
 * and records every stored value it is handed. Each test then counts how many recorded values are
 * password verifiers, each of which costs one key derivation. Whatever the name and password, a
 * login must derive exactly one key. It derives against the user's verifier when there is one, and
 * otherwise against a decoy verifier whose iteration count follows the list's verifiers, or
 * DefaultVerifierIterations when the list has none.
 */
#include "viewer/core/BasicLogin.h"

#include "package/PasswordVerifier.h"

#include <gtest/gtest.h>

namespace quill::viewer {
namespace {

// A password check that records what it was asked, so that the work done per login shows.
struct CountingCheck {
    std::vector<std::string> stored;
    PasswordCheck Function() {
        // The lambda captures this, so the CountingCheck must outlive the LoginCheck that holds
        // the function; each test declares it first.
        return [this](std::string_view value, std::string_view typed) {
            stored.emplace_back(value);
            return CheckPassword(value, typed);
        };
    }
};

// The timing rule: whether a name is known must not change the work a login costs.
TEST(LoginCheck, EveryCheckDerivesOneKeyWhetherTheNameIsKnownOrNot) {
    const std::string alice = MakePasswordVerifier("secret", 1000);
    const std::vector<std::string> users = {"alice=" + alice, "carl=plain"};
    const struct {
        const char* what;
        Credentials credentials;
        bool accepted;
        const char* storedContains;  // what the one derivation ran against
    } cases[] = {
        {"known name, right password", {"alice", "secret"}, true, "pbkdf2-sha256$1000$"},
        {"known name, wrong password", {"alice", "wrong"}, false, "pbkdf2-sha256$1000$"},
        {"unknown name", {"bob", "secret"}, false, "pbkdf2-sha256$1000$0000"},
        {"known name with a plain password", {"carl", "wrong"}, false, "pbkdf2-sha256$1000$0000"},
    };
    for (const auto& c : cases) {
        CountingCheck counting;
        LoginCheck login(counting.Function());
        EXPECT_EQ(login.Accepts(users, c.credentials), c.accepted) << c.what;
        std::size_t derivations = 0;
        for (const std::string& value : counting.stored) {
            // Plain stored values such as "plain" are compared without a derivation, so they are
            // not counted.
            if (!IsPasswordVerifier(value)) continue;
            ++derivations;
            EXPECT_NE(value.find(c.storedContains), std::string::npos) << c.what << ": " << value;
        }
        EXPECT_EQ(derivations, 1u) << c.what;
    }
}

TEST(LoginCheck, WithoutVerifiersTheDecoyTakesTheDefaultIterations) {
    CountingCheck counting;
    LoginCheck login(counting.Function());
    EXPECT_TRUE(login.Accepts({"carl=plain"}, {"carl", "plain"}));
    EXPECT_FALSE(login.Accepts({"carl=plain"}, {"dora", "plain"}));
    // The third record comes from the second login, whose name "dora" is unknown, and must be the
    // decoy at the default iteration count.
    ASSERT_EQ(counting.stored.size(), 3u);
    EXPECT_EQ(counting.stored[2], DecoyPasswordVerifier(DefaultVerifierIterations));
    // A decoy verifier does not accept even an empty typed password.
    EXPECT_FALSE(CheckPassword(DecoyPasswordVerifier(1), ""));
}

}  // namespace
}  // namespace quill::viewer
