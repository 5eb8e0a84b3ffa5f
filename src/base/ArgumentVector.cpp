/*
 * Encodes all words first, then collects pointers to them.
 */
#include "base/ArgumentVector.h"

#include <QFile>

namespace qh {

ArgumentVector::ArgumentVector(const QString& program, const QStringList& arguments) {
    mWords.reserve(size_t(arguments.size()) + 1);
    mPointers.reserve(size_t(arguments.size()) + 2);
    mWords.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        mWords.push_back(QFile::encodeName(argument));
    // The words are complete here; data() detaches, so each pointer leads to bytes this object
    // owns.
    for (QByteArray& word : mWords)
        mPointers.push_back(word.data());
    mPointers.push_back(nullptr);
}

} // namespace qh
