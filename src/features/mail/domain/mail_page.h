#pragma once

#include <QString>

// The sender's HTML rebuilt from what may stay in a page opened outside the app: a real HTML
// parser reads it, and only listed elements and attributes are written back, every text and
// attribute value escaped. Scripts, frames, plug-ins, forms, base, meta and link go with their
// content; other unlisted elements leave their text; every event handler goes; a link survives
// only as https or mailto, a picture only as an embedded image or, when remote images are
// allowed, https. Style fetches nothing until images are allowed, and places nothing over the
// rest of the page (position and z-index go). Comments go. Empty when the parser cannot be had,
// and for a message nested too deep to parse safely.
QString filterMailHtml(const QString& html, bool remoteImages);

// Whether the filter can run (the system's HTML parser could be opened).
bool mailHtmlFilterAvailable();
// Whether the body's page can be made: the parser can be had and the message is not nested too
// deep for it. Where it cannot, filterMailHtml gives nothing, and a page of it would be blank.
bool mailPageCanBeMade(const QString& html);

// The page that carries a message's body to the browser: one line, the policy that forbids
// scripts, frames, forms, a base address and every load but inline styles, embedded fonts and
// embedded images (secure remote images only when allowed), the fixed style on the paper colour,
// and the filtered body.
QString mailDocument(const QString& html, bool remoteImages, const QString& paper);
// The Content-Security-Policy of that page.
QString mailPagePolicy(bool remoteImages);
// "brivo-mail-" + the page's stable hash + ".html".
QString mailPageName(const QString& page);
