#pragma once

#include "web/WebSearch.h"

#include <QStringView>

namespace qh {

// The stretch of `text` around `length` characters at `at`, with up to `before` characters
// before them and `after` after, line breaks and tabs shown as blanks, ended at a blank where one
// is near and never in the middle of a character. `length` 0 gives the text's beginning.
Snippet MakeSnippet(QStringView text, qsizetype at, qsizetype length, qsizetype before = 60,
                    qsizetype after = 140);

} // namespace qh
