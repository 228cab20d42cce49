/*
 * Checks how sign-in errors are sorted and worded: which ones are mere cancellations, which ones
 * lead to Firebase's own provider flow, and what the user reads. The Google helpers work on text
 * and error values, so tables of cases cover them. The last test does the same for the small Apple
 * helpers, without starting a sign-in.
 */
#include "features/auth/data/google_sign_in_errors.h"

#include <gtest/gtest.h>

#include "features/auth/data/apple_sign_in_flow.h"

TEST(GoogleSignInErrors, CancellationsAreRecognised) {
  struct Case {
    const char* text;
    bool benign;
  };
  // The wording may appear anywhere in the text and in either case, but it is not enough by
  // itself: "canceled: database is locked" is a real failure and must not be swallowed.
  const Case cases[] = {
      {"sign_in_canceled", true},
      {"PlatformException(12501, )", true},
      {"popup-closed-by-user", true},
      {"cancelled-popup-request", true},
      {"The user CANCELED the flow", true},
      {"canceled: database is locked", false},
      {"network_error", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isBenignSignInCancel(c.text), c.benign) << c.text;
  for (const char* code : {"canceled", "web-context-canceled", "popup-closed-by-user"})
    EXPECT_TRUE(isCancelAuthCode(code)) << code;
  // Codes are matched more strictly than text: this spelling is no known code, although
  // "cancelled-popup-request" passes as text above.
  EXPECT_FALSE(isCancelAuthCode("cancelled"));
  EXPECT_FALSE(isCancelAuthCode("user-disabled"));
}

TEST(GoogleSignInErrors, FallBackAndDescribeFollowTheJoinedText) {
  struct Case {
    PlatformError error;
    bool fallBack;
    const char* sentence;
  };
  // The decision looks at the code and both optional parts together. In the last case only the
  // third part says DEVELOPER_ERROR, and it still outweighs the code "weird" and the message
  // "boom". The neighbours 12500 and 12501 differ: the first falls back, the second is a
  // cancellation and does not.
  const Case cases[] = {
      {{"sign_in_failed", "com.google.android.gms.common.api.ApiException: 10: ", std::nullopt},
       true,
       "Google rejected this build (DEVELOPER_ERROR / code 10). The signing certificate or package "
       "name is not registered in Firebase. A build installed from Play is signed with the Play "
       "app-signing key, not your upload key: register that SHA-1 too."},
      {{"network_error", std::nullopt, std::nullopt},
       true,
       "Network error talking to Google. Check your connection and try again."},
      {{"sign_in_failed", "12500: ", std::nullopt},
       true,
       "Google Sign-In failed (12500). Update Google Play Services, or use an emulator image that "
       "includes the Play Store."},
      {{"x", "12501", std::nullopt}, false, "Sign-in was cancelled."},
      {{"weird", std::nullopt, std::nullopt}, false, "Google Sign-In failed (weird): no message"},
      {{"weird", "boom", "DEVELOPER_ERROR"},
       true,
       "Google rejected this build (DEVELOPER_ERROR / code 10). The signing certificate or package "
       "name is not registered in Firebase. A build installed from Play is signed with the Play "
       "app-signing key, not your upload key: register that SHA-1 too."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shouldFallBackToFirebaseProvider(c.error), c.fallBack) << c.error.code.toStdString();
    EXPECT_EQ(describeSignInFailure(c.error), c.sentence) << c.error.code.toStdString();
  }
  // The same decision for a plain sentence, when there is no platform error to take apart.
  EXPECT_TRUE(shouldFallBackForText("Google Sign-In returned no ID token."));
  EXPECT_TRUE(shouldFallBackForText("register the SHA-1"));
  EXPECT_FALSE(shouldFallBackForText("Sign-in failed: boom"));
}

TEST(AppleSignInFlow, HelpersFollowTheirRules) {
  QRandomGenerator random(11);
  const QString nonce = AppleSignInFlow::newNonce(random);
  EXPECT_EQ(nonce.size(), 32);
  for (const QChar c : nonce)
    EXPECT_TRUE(QString::fromLatin1(AppleSignInFlow::kNonceAlphabet).contains(c));
  EXPECT_EQ(AppleSignInFlow::sha256ofNonce("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Each part is trimmed and a blank one is dropped, so no stray space is left around the single
  // name.
  EXPECT_EQ(AppleSignInFlow::fullName(QString("  "), QString(" Lovelace ")), "Lovelace");
  EXPECT_EQ(AppleSignInFlow::fullName(QString("Ada"), QString("Lovelace")), "Ada Lovelace");
  EXPECT_EQ(AppleSignInFlow::fullName(std::nullopt, std::nullopt), "");
  // The detail "x" is left out of this sentence, whereas the unknown error below passes its detail
  // on to the user.
  EXPECT_EQ(AppleSignInFlow::explain(AppleAuthorizationError::failed, "x"),
            "Apple sign-in failed. Try again, or use Google.");
  EXPECT_EQ(AppleSignInFlow::explain(AppleAuthorizationError::unknown, "odd"),
            "Apple sign-in failed: odd");
  EXPECT_TRUE(AppleSignInFlow::explain(AppleAuthorizationError::notInteractive, "")
                  .startsWith("Apple could not show the sign-in sheet."));
}
