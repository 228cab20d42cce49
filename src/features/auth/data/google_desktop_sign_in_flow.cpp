/*
 * Signs in with Google through a browser and hands the resulting tokens to Firebase. signIn makes
 * a fresh verifier and state, waits for the browser to return, reads the callback URL, then has
 * exchange trade the code for tokens, which go to the firebaseSignIn_ callback. The browser and
 * the Firebase step are plain functions, and the firebase factory binds them to the real objects.
 * Failures meant for the user become SignInException, while a cancelled attempt simply completes.
 */
#include "features/auth/data/google_desktop_sign_in_flow.h"

#include <variant>

#include "build_config.h"
#include "core/errors/app_exception.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "platform/firebase/firebase_auth_client.h"
#include "platform/firebase/rest_request.h"

namespace {

constexpr auto kUnreachableGoogle = u"Couldn’t reach Google. Check your connection and try again.";

// What Firebase's own SDK says when it cannot be reached.
constexpr auto kFirebaseUnreachable =
    "A network error (such as timeout, interrupted connection or unreachable host) has occurred.";

QString failed(const QString& detail) { return QStringLiteral("Sign-in failed: ") + detail; }

// The reason Google gives for refusing a code, fit for a log line and a sentence: its error word
// (or, for an error object, its status word) without control characters and cut short. The
// object itself may hold anything, line breaks and a page of text included.
std::optional<QString> refusalReason(const Json& reply) {
  // Google's error may be a word or an object: {"error":"invalid_grant"} gives "invalid_grant",
  // and {"error":{"status":"INVALID_ARGUMENT"}} gives "INVALID_ARGUMENT". Other shapes give
  // nullopt, and the caller falls back to the HTTP status.
  constexpr qsizetype kLongest = 100;
  const auto error = reply.find("error");
  if (error == reply.end()) return std::nullopt;
  const Json* word = &*error;
  if (error->is_object()) {
    const auto status = error->find("status");
    if (status == error->end()) return std::nullopt;
    word = &*status;
  }
  if (!word->is_string()) return std::nullopt;
  QString text = toQString(word->get<std::string>());
  // Control characters become spaces before simplified merges the runs, so "bad\r\ncode" ends as
  // "bad code". The cut comes last, so the limit of 100 applies to the cleaned text.
  for (QChar& c : text)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = u' ';
  text = text.simplified().left(kLongest);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

GoogleDesktopSignInFlow::Settings GoogleDesktopSignInFlow::Settings::forBuild() {
  return {QString::fromUtf8(build_config::kGoogleDesktopClientId),
          QString::fromUtf8(build_config::kGoogleDesktopClientSecret),
          GoogleDesktopOAuth::buildAccountsUrl(), GoogleDesktopOAuth::buildTokenUrl()};
}

// A null random source or clock is replaced by the system one, but the HTTP client has no fallback
// and must be given. The random generator is a plain pointer that the flow does not own, so it
// must outlive the flow.
GoogleDesktopSignInFlow::GoogleDesktopSignInFlow(FirebaseSignIn firebaseSignIn,
                                                 std::shared_ptr<QNetworkAccessManager> http,
                                                 Browser browser, QRandomGenerator* random,
                                                 Settings settings, std::shared_ptr<Clock> clock)
    : firebaseSignIn_(std::move(firebaseSignIn)),
      http_(std::move(http)),
      browser_(std::move(browser)),
      random_(random ? random : QRandomGenerator::system()),
      settings_(std::move(settings)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {
  if (!http_) throw std::invalid_argument("the Google sign-in needs the application's HTTP client");
}

std::shared_ptr<GoogleDesktopSignInFlow> GoogleDesktopSignInFlow::firebase(
    std::shared_ptr<FirebaseAuthClient> client, std::shared_ptr<LoopbackBrowser> browser,
    std::shared_ptr<Clock> clock, Settings settings) {
  // The captured client lives in this closure, which the flow stores in firebaseSignIn_. The flow
  // must therefore stay alive while the coroutine runs.
  auto signIn = [client](QString idToken, std::optional<QString> accessToken) -> QCoro::Task<> {
    try {
      co_await client->signInWithGoogle(std::move(idToken), std::move(accessToken));
    } catch (const FirebaseAuthException& e) {
      throw SignInException(failed(e.message().value_or(e.code())));
    } catch (const NetworkException&) {
      // Firebase, not Brivo, is out of reach here: the generic transport text would blame Brivo.
      throw SignInException(failed(QString::fromUtf8(kFirebaseUnreachable)));
    }
  };
  // Sharing ownership of the browser keeps it alive with the flow, since its call is a coroutine
  // that uses its members again after suspending.
  auto call = [browser](QString url, QString redirect) {
    return browser->call(std::move(url), std::move(redirect));
  };
  return std::make_shared<GoogleDesktopSignInFlow>(std::move(signIn), client->http(),
                                                   std::move(call), QRandomGenerator::system(),
                                                   std::move(settings), std::move(clock));
}

const QString& GoogleDesktopSignInFlow::redirectUri() {
  static const QString uri = QStringLiteral("http://127.0.0.1:%1").arg(kRedirectPort);
  return uri;
}

QCoro::Task<> GoogleDesktopSignInFlow::signOut() { co_return; }

QCoro::Task<> GoogleDesktopSignInFlow::signIn() {
  const GoogleDesktopOAuth oauth(settings_.clientId, settings_.clientSecret, redirectUri(),
                                 settings_.accountsUrl, settings_.tokenUrl);
  // Only the challenge derived from the verifier goes into the browser's URL. The verifier itself
  // is kept back for the token request, and the state is compared when the callback is read.
  const QString verifier = randomUrlSafe(*random_);
  const QString state = randomUrlSafe(*random_, 32);
  const QUrl authorization = oauth.authorizationUrl(pkceChallenge(verifier), state);

  QString returned;
  std::optional<LoopbackError> coded;
  try {
    returned = co_await browser_(authorization.toString(QUrl::FullyEncoded), redirectUri());
  } catch (const LoopbackError& e) {
    coded = e;
  }
  if (coded) {
    // CANCELED also stands for the wait running out. The task then completes just as after a
    // success, so a caller has to look at the current user to tell the two apart.
    if (coded->code() == QLatin1String("CANCELED")) co_return;
    throw SignInException(failed(coded->message().value_or(coded->code())));
  }

  const auto outcome = DesktopCallback::read(QUrl(returned, QUrl::StrictMode), state);
  if (std::holds_alternative<CallbackCancelled>(outcome)) co_return;
  if (const auto* failure = std::get_if<CallbackFailed>(&outcome))
    throw SignInException(failed(failure->error));
  // Cancellation and failure have to be sorted out first, because std::get throws if the outcome
  // holds anything but a code.
  const QString code = std::get<CallbackCode>(outcome).code;
  const GoogleTokens tokens = co_await exchange(oauth, code, verifier);
  co_await firebaseSignIn_(tokens.idToken, tokens.accessToken);
}

// The oauth reference points into the frame of signIn, so this task must be awaited while that
// frame lives, as signIn does.
QCoro::Task<GoogleTokens> GoogleDesktopSignInFlow::exchange(const GoogleDesktopOAuth& oauth,
                                                            QString code, QString verifier) {
  RestReply reply;
  bool reached = true;
  try {
    reply = co_await postRequest(*http_, *clock_, oauth.tokenEndpoint(),
                                 "application/x-www-form-urlencoded",
                                 formEncode(oauth.tokenRequest(code, verifier)));
  } catch (const NetworkException&) {
    reached = false;
  }
  if (!reached) throw SignInException(QString::fromUtf16(kUnreachableGoogle));

  // A body that is not a JSON object is treated as an empty one, so an HTML error page ends in the
  // status message below and not in a parse error.
  Json object = parseJsonOrNull(reply.body).value_or(Json());
  if (!object.is_object()) object = Json::object();
  const auto tokens = googleTokensOf(object);
  // Both conditions must hold. A 200 without usable tokens or a reason ends as "Sign-in failed:
  // HTTP 200", and a 400 with invalid_grant as "Sign-in failed: invalid_grant".
  if (reply.status == 200 && tokens) {
    GoogleTokens result = *tokens;
    co_return result;
  }
  const std::optional<QString> reason = refusalReason(object);
  // Only the status and the shortened reason are logged, not the body, which can hold tokens.
  logLine(QStringLiteral("[google desktop] token %1: %2")
              .arg(reply.status)
              .arg(reason.value_or(QStringLiteral("null"))));
  throw SignInException(failed(reason.value_or(QStringLiteral("HTTP %1").arg(reply.status))));
}
