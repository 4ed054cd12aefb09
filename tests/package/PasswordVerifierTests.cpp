/*
 * A verifier must accept only its own password, hold no copy of it and differ on each call; a
 * value that is not a verifier compares as plain text.
 */
#include "package/PasswordVerifier.h"

#include <gtest/gtest.h>

using namespace quill;

TEST(PasswordVerifier, VerifiesWhatItMadeAndNothingElse) {
    std::string verifier = MakePasswordVerifier("s3cret", 1000);
    EXPECT_TRUE(IsPasswordVerifier(verifier));
    EXPECT_EQ(verifier.find("s3cret"), std::string::npos);
    EXPECT_TRUE(CheckPassword(verifier, "s3cret"));
    EXPECT_FALSE(CheckPassword(verifier, "S3cret"));
    EXPECT_FALSE(CheckPassword(verifier, ""));
    EXPECT_NE(MakePasswordVerifier("s3cret", 1000), verifier);  // fresh salt each time
}

TEST(PasswordVerifier, PlainValuesCompareAsTextAndMalformedVerifiersAcceptNothing) {
    EXPECT_TRUE(CheckPassword("plain", "plain"));
    EXPECT_FALSE(CheckPassword("plain", "plain "));
    EXPECT_TRUE(CheckPassword("", ""));
    // Every string here carries the verifier prefix with a field missing, empty, not a number,
    // zero, of odd length or very large, and each must turn down even the empty password.
    for (const char* bad : {"pbkdf2-sha256$", "pbkdf2-sha256$x$00$00", "pbkdf2-sha256$0$00$00",
                            "pbkdf2-sha256$10$0$00", "pbkdf2-sha256$10$00$", "pbkdf2-sha256$99999999$00$00"})
        EXPECT_FALSE(CheckPassword(bad, "")) << bad;
}
