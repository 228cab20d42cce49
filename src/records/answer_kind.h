#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "records/option_photo.h"

// What a question's typed answer is.
enum class AnswerKind { text, code, password, cardDetails };

// The kind of answer the question's wording asks for; `secret`: the card types it hidden.
AnswerKind answerKindFor(const QString& question, bool secret);

// How the answer field shapes itself for a kind.
struct AnswerFieldSpec {
  QString hint;
  int minLines = 1;
  int maxLines = 2;
  bool sendsOnEnter = true;  // else Enter adds a line
  bool masked = false;
  bool lettersAndDigitsOnly = false;
  bool noPrediction = true;  // autocorrect, suggestions and smart punctuation off
  double letterSpacing = 0;
  bool usesDictation = false;  // the text kind sends through the mic-or-send button
};
AnswerFieldSpec answerFieldSpec(AnswerKind kind);

// The text as the code field keeps it: only [0-9A-Za-z].
QString codeFieldText(const QString& typed);
// The trimmed answer the field sends; none for a blank one.
std::optional<QString> answerToSend(const QString& typed);

// What a question card shows in place of a secret answer.
inline constexpr auto kMaskedAnswer = "••••••";

// An option shown with its label and the value it sends.
struct QuestionOption {
  QString label;
  QString value;
  bool operator==(const QuestionOption&) const = default;
};
struct PhotoOption {
  QString label;
  QString value;
  MediaRef photo;
  bool operator==(const PhotoOption&) const = default;
};

// Options without a photo, and options with one, each in the options' order. A later photo of
// the same option wins; photos of options not offered are not shown.
std::pair<QList<QuestionOption>, QList<PhotoOption>> splitByPhoto(
    const QList<QuestionOption>& options, const QList<OptionPhoto>& photos);

// The analytics properties of a photo tile event: its index and the number of tiles.
QList<std::pair<QString, int>> choicePhotoEventProperties(int index, int count);

// The selected values of a multiple choice, joined with ", " in the options' order.
QString multiChoiceAnswer(const QList<QuestionOption>& options, const QStringList& selected);
