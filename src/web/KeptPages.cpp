#include "web/KeptPages.h"

#include <malloc.h>

namespace qh {

namespace {

// The store's bytes (pages with their compressed form), and the share of them one page may take
// among the others.
constexpr qsizetype kKeptBytes = qsizetype{64} * 1024 * 1024;
constexpr qsizetype kLargestAmongOthers = kKeptBytes / 40;

qsizetype SizeOf(const WebReply& page) {
    return page.body.size() + page.gzipBody.size();
}

} // namespace

qsizetype KeptPages::LargestKept() {
    return kKeptBytes / 4;
}

std::optional<WebReply> KeptPages::Find(quint64 tree, const QString& caption) const {
    const std::lock_guard lock(mMutex);
    if (tree != mTree)
        return std::nullopt;
    if (const auto kept = mPages.constFind(caption); kept != mPages.constEnd())
        return kept.value();
    if (mLarge && mLarge->caption == caption)
        return mLarge->page;
    return std::nullopt;
}

void KeptPages::Keep(quint64 tree, const QString& caption, const WebReply& page) {
    const qsizetype size = SizeOf(page);
    if (size > LargestKept())
        return;
    const std::lock_guard lock(mMutex);
    if (tree < mTree)
        return; // made under a tree older than the store's pages
    if (tree > mTree) {
        ForgetLocked();
        mLarge.reset();
        mTree = tree;
    }
    if (size > kLargestAmongOthers) {
        mLarge = LargePage{caption, page};
        return;
    }
    if (mBytes + size > kKeptBytes)
        ForgetLocked();
    if (const auto kept = mPages.constFind(caption); kept != mPages.constEnd())
        mBytes -= SizeOf(kept.value()); // made by two workers at once
    mPages.insert(caption, page);
    mBytes += size;
}

void KeptPages::ForgetLocked() {
    if (mPages.isEmpty())
        return;
    mPages.clear();
    mBytes = 0;
    // The pages' memory goes back to the system rather than staying with the heap of the thread
    // that made them, where a server of many threads would keep every thread's high-water mark.
    ::malloc_trim(0);
}

} // namespace qh
