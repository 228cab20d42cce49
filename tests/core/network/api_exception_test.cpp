/*
 * Checks how an exception becomes text for a person and a short tag for its kind, and how a bare
 * HTTP status becomes a message. The first two tests wrap each error in an exception_ptr, the form
 * describeError and errorKind take. Text from outside the application's own exception types must
 * never reach the reader.
 */
#include "core/network/api_exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/analytics/product_events.h"

TEST(ApiException, DescribeErrorShowsOnlyOurOwnMessages) {
  // The parameter is taken as auto so that make_exception_ptr stores the concrete type; a
  // base-class parameter would slice the error.
  auto describe = [](auto e) { return describeError(std::make_exception_ptr(e)); };
  EXPECT_EQ(describe(ApiException(400, std::nullopt, "Name is too long.")), "Name is too long.");
  EXPECT_EQ(describe(ApiException(400, std::nullopt, "")), "Something went wrong. Try again.");
  // A message of nothing but white space counts as no message.
  EXPECT_EQ(describe(NetworkException(" \n ", "cause")), "Something went wrong. Try again.");
  EXPECT_EQ(describe(std::invalid_argument("FormatException: bad")),
            "Something went wrong. Try again.");
  EXPECT_EQ(describe(std::logic_error("state")), "Something went wrong. Try again.");
  EXPECT_EQ(describeError(std::exception_ptr()), "Something went wrong. Try again.");
  // A thrown value need not derive from std::exception.
  EXPECT_EQ(describeError(std::make_exception_ptr(42)), "Something went wrong. Try again.");
}

TEST(ApiException, ErrorKindTagsEachKind) {
  auto kind = [](auto e) { return errorKind(std::make_exception_ptr(e)); };
  EXPECT_EQ(kind(ApiException(502, std::nullopt, "x")), "http_502");
  // A code beats the status: this gives "waitlisted", not "http_403".
  EXPECT_EQ(kind(ApiException(403, QStringLiteral("waitlisted"), "x")), "waitlisted");
  EXPECT_EQ(kind(NetworkException("x", "y")), "network");
  EXPECT_EQ(kind(std::runtime_error("x")), "unknown");
  EXPECT_EQ(kind(AppException("x")), "unknown");
}

TEST(ApiException, StatusMessages) {
  // 418 and 302 have no text of their own, so the number is shown; 500 and 599 are the two ends of
  // the server error range.
  const std::pair<int, const char*> cases[] = {
      {401, "Your session has expired. Sign in again."},
      {403, "You don't have access to that."},
      {404, "That no longer exists."},
      {429, "Too many requests. Wait a moment and try again."},
      {418, "Request failed (418)."},
      {302, "Request failed (302)."},
      {500, "Brivo is having trouble right now. Try again shortly."},
      {599, "Brivo is having trouble right now. Try again shortly."},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(statusMessage(status), text) << status;
}
