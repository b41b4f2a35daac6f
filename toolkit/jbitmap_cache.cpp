/*
 * Holds the process's bitmap table, created on first use, and searches it by id.
 */
#include "toolkit/jbitmap_cache.h"

JBitmapCache& BitmapCache() {
    static JBitmapCache cache;
    return cache;
}

JBitmapCacheEntry* FindCachedBitmap(uint32_t id) {
    // Without the count test, id 0 would match a free entry.
    for (JBitmapCacheEntry& entry : BitmapCache().entries)
        if (entry.count != 0 && entry.id == id) return &entry;
    return nullptr;
}
