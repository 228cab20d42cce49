#pragma once

class CardKinds;

// The card views of a conversation: the digest of a card with rows, the task question, the
// meeting invite, the send countdown, and the generic card for every other.
void registerConversationCards(CardKinds& kinds);
