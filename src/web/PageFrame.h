#pragma once

#include "web/WebReply.h"

#include <QString>

namespace qh {

// What every page of the web view has around its main part: the head with title, icon, style
// and script, a link past the header to the content (for keyboards and screen readers), the
// header with the quick find and the menus, and the catalog's count below.
struct PageFrame {
    QString title;   // the page's own part of the title; empty for the start page
    QString typed;   // what stands in the quick find
    int entries = 0; // for the count below
    int categories = 0;

    QString Around(const QString& main) const;
};

// A page of its own for an answer that needs no catalog (a refusal, too many searches, the
// catalog not readable, a redirect): the same head and style, a heading, a text, and a link
// back to the start page.
WebReply BarePage(int status, const QString& heading, const QString& text);
WebReply Redirect(const QString& location);

// The program's name as the pages' titles end.
extern const QString kWebTitle;

} // namespace qh
