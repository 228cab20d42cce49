#pragma once

// What a token source that knows whether anyone is signed in tells the service client: once
// nobody is (not merely when a token could not be had), a request for the user's data is not
// sent at all. The signed-in identity is one; a source without it never says so.
class SessionPresence {
 public:
  virtual ~SessionPresence() = default;
  virtual bool signedOut() const = 0;
};

// What a request made after the user signed out fails with; it never leaves.
inline constexpr auto kSignedOutText = "You're signed out. Sign in again.";
