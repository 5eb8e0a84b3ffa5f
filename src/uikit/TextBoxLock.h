#pragma once

class QPlainTextEdit;

namespace qh {

// Makes a text box read-only (locked) or editable. A read-only box still shows its caret while
// it has the focus, as a locked box of the old program did: the keyboard's place can be seen,
// and its text selected and copied from the keyboard.
void LockTextBox(QPlainTextEdit* box, bool locked);

} // namespace qh
