#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "records/answer_kind.h"
#include "records/message_card.h"

// A question card as its view shows it, read from the card.
struct TaskQuestion {
  static constexpr auto kAccountMissing = "Add the account you sign in with.";

  QString question;  // readable, or the fallback sentence
  QList<QuestionOption> chips;
  QList<PhotoOption> photos;
  QList<CardButton> actions;
  AnswerKind kind = AnswerKind::text;
  bool pending = false;
  bool expired = false;
  bool secret = false;
  bool multi = false;
  bool invite = false;
  std::optional<QString> vaultSite;
  bool asksAccount = false;
  QString doneLabel;
  std::optional<QString> stepLabel;
  std::optional<QString> answer;
  // A step that asks for a person's number: answered with a contact, told or picked.
  bool contactStep = false;

  static TaskQuestion fromCard(const MessageCard& card);

  // Secret cards and every kind but text never show the answer.
  bool masked() const { return secret || kind != AnswerKind::text; }
  // The account field shows: the card asks for it, the password is kept, and it is a password.
  bool asksUser(bool save) const;
  // The reassurance line under the question, by kind.
  std::optional<QString> reassurance() const;
  // The answered or expired view: the asked line and the reply tile's text (none: no tile).
  QString askedLine() const;
  std::optional<QString> replyText() const;
};

// What one answer of a question sends: the text, and for a sign-in also `save` and the account.
struct QuestionAnswer {
  QString text;
  bool signIn = false;  // goes through the sign-in answer (carries save and username)
  bool save = false;
  std::optional<QString> username;
  bool operator==(const QuestionAnswer&) const = default;
};

// The answer for a text, or the error line when the account is required and empty.
struct QuestionAnswerOrError {
  std::optional<QuestionAnswer> answer;
  std::optional<QString> error;
};
QuestionAnswerOrError questionAnswer(const TaskQuestion& question, const QString& text, bool save,
                                     const QString& accountText);
