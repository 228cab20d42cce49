/*
 * Checks which wording an error is shown with: describeError passes on the message of an
 * ApiException or NetworkException and answers one fixed sentence for anything else, while
 * statusMessage turns an HTTP status into a sentence.
 */
#include "core/errors/app_exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(AppException, DescribeErrorShowsOnlyOurOwnMessages) {
  auto describe = [](auto e) { return describeError(std::make_exception_ptr(e)); };
  EXPECT_EQ(describe(ApiException(400, std::nullopt, "Name is too long.")), "Name is too long.");
  EXPECT_EQ(describe(ApiException(400, std::nullopt, "")), "Something went wrong. Try again.");
  // A message of nothing but white space counts as empty, and the cause is not used in its place.
  EXPECT_EQ(describe(NetworkException(" \n ", "cause")), "Something went wrong. Try again.");
  EXPECT_EQ(describe(std::invalid_argument("FormatException: bad")),
            "Something went wrong. Try again.");
  EXPECT_EQ(describe(std::logic_error("state")), "Something went wrong. Try again.");
  // A null pointer and a thrown int have no message to read, and both must still get the fallback.
  EXPECT_EQ(describeError(std::exception_ptr()), "Something went wrong. Try again.");
  EXPECT_EQ(describeError(std::make_exception_ptr(42)), "Something went wrong. Try again.");
}

TEST(AppException, StatusMessages) {
  // 418 and 302 have no sentence of their own, so the number is put in. 500 and 599 are the two
  // ends of the range that shares one text.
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
