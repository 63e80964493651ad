// The structural walk of a committed engine file.
#include "file/check.h"

#include "keys/btree.h"

#include <set>
#include <sstream>

namespace twl {
namespace {

// Walks the tree depth first in key order. The last leaf key is carried from page to page, so
// order is also checked across page borders. checkFile fills the members by position, so their
// order matters.
struct Walker {
    EngineFile& f;
    const std::function<void(ByteSpan, ByteSpan)>& onEntry;
    CheckReport& r;
    std::set<uint32_t> seen;
    Bytes lastLeafKey;
    bool haveLeaf = false;

    // Stops collecting at 200, so a badly damaged file does not flood the report; later faults are
    // dropped.
    void fault(const std::string& s) {
        if (r.faults.size() < 200) r.faults.push_back(s);
    }

    static std::string hex(ByteSpan k) {
        static const char* d = "0123456789ABCDEF";
        std::string s;
        for (size_t i = 0; i < k.size() && i < 24; ++i) {
            s += d[k[i] >> 4];
            s += d[k[i] & 15];
        }
        if (k.size() > 24) s += "...";
        return s.empty() ? "(empty)" : s;
    }

    // lower: the index key of this page (null for the root); upper: the next
    // index key of the parent (null: none).
    void walk(uint32_t address, int level, const Bytes* lower, const Bytes* upper) {
        const std::string where = "page " + std::to_string(address);
        // Noted before the page is read: a loop in the child links ends here, and an unreadable
        // page still counts as reached when checkFile compares pages with slots.
        if (!seen.insert(address).second) {
            fault(where + ": reached twice");
            return;
        }
        Bytes img;
        if (!f.readSlot(address, &img)) {
            fault(where + ": not in any size block, or cannot be read");
            return;
        }
        ParsedPage p;
        if (!parsePageImage(img, &p)) {
            fault(where + ": page image does not parse");
            return;
        }
        ++r.pages;
        if (p.home != homeOf(address)) fault(where + ": home position " + std::to_string(p.home));
        if (level >= 0 && p.level != level)
            fault(where + ": level " + std::to_string(p.level) + ", expected " +
                  std::to_string(level));
        if (p.entries.empty()) {
            fault(where + ": no entries");
            return;
        }
        // The same sum the engine keeps while it edits a page: an entry of 20 bytes adds 25 on a
        // leaf and 29 on an index page, where its child address takes 4 more.
        uint32_t est = kPageHead;
        for (const EntryView& e : p.entries)
            est += uint32_t(e.bytes.size()) + 5 + (p.level ? 4 : 0);
        if (est != p.estimate)
            fault(where + ": size estimate " + std::to_string(p.estimate) + ", entries give " +
                  std::to_string(est));
        if (est > kSplitLimit) fault(where + ": size estimate above the split limit");
        // The commit relies on this bound: unitsOf stops with an internal error when a page codes
        // to more than its estimate.
        if (p.uncompressedSize > est) fault(where + ": uncompressed size above the estimate");
        // Keys must rise strictly, so two equal ones are a fault too.
        for (size_t i = 1; i < p.entries.size(); ++i)
            if (compareKeys(p.entries[i - 1].key(), p.entries[i].key()) >= 0)
                fault(where + ": entries out of order at " + std::to_string(i));
        if (lower && compareKeys(p.entries[0].key(), *lower) != 0)
            fault(where + ": first key " + hex(p.entries[0].key()) + " is not its index entry " +
                  hex(*lower));
        if (upper && compareKeys(p.entries.back().key(), *upper) >= 0)
            fault(where + ": last key reaches the next page's index entry");
        if (p.level > 0)
            for (const EntryView& e : p.entries)
                if (!e.data().empty()) fault(where + ": index entry with data");
        // The page tree as the engine builds it: counts and parent links.
        if (r.faults.empty()) {
            // Reached only while no fault is known, because loadPage ends in a fatal stop on a
            // page it cannot accept, and this walk has to come back with a report.
            PageRef page = f.loadPage(address, p.level);
            if (!pagetree::checkCounts(page->root, nullptr))
                fault(where + ": subtree counts or links wrong");
            if (page->count() != p.entries.size())
                fault(where + ": page tree size differs from the image");
        }
        if (p.level == 0) {
            for (const EntryView& e : p.entries) {
                if (!haveLeaf) {
                    // The first entry of the leftmost leaf must be the empty one that rootPage
                    // puts into a new tree; it has neither key nor data.
                    if (e.keyLen != 0 || !e.bytes.empty())
                        fault(where + ": first entry is not the minimum");
                } else if (compareKeys(ByteSpan(lastLeafKey), e.key()) >= 0) {
                    fault(where + ": key " + hex(e.key()) + " not above the previous page's last");
                }
                haveLeaf = true;
                // Copied, since the entry's view does not outlive this page's local buffers and
                // the next leaf is compared with it.
                lastLeafKey.assign(e.key().begin(), e.key().end());
                ++r.entries;
                // The empty minimum is counted above but not handed to the callback.
                if (onEntry && (e.keyLen > 0 || !e.bytes.empty())) onEntry(e.key(), e.data());
            }
            return;
        }
        // All keys are copied before the descent, because the calls below get pointers into this
        // vector and it must not grow after that.
        std::vector<Bytes> keys;
        for (const EntryView& e : p.entries)
            keys.emplace_back(e.key().begin(), e.key().end());
        for (size_t i = 0; i < p.entries.size(); ++i) {
            // With index keys A, F, M and an upper bound T, child F must start at F and end below
            // M, and the last child, M, must end below T.
            const Bytes* up = i + 1 < keys.size() ? &keys[i + 1] : upper;
            walk(p.children[i], p.level - 1, &keys[i], up);
        }
    }
};

} // namespace

std::string CheckReport::text() const {
    std::string s;
    for (const std::string& f : faults)
        s += f + "\n";
    return s;
}

CheckReport checkFile(EngineFile& f, const std::function<void(ByteSpan, ByteSpan)>& onEntry) {
    CheckReport r;
    if (Status st = f.beginAccess(); !st) {
        r.faults.push_back("file header does not check out (error " + std::to_string(st.code) +
                           ")");
        return r;
    }
    // readSlot reads the disk while changed pages exist only in the cache, so a walk now would mix
    // two states.
    if (f.dirty()) {
        r.faults.push_back("the file has uncommitted changes: commit before checking");
        return r;
    }
    const FileHeader& h = f.header();
    Walker w{f, onEntry, r, {}, {}, false};
    if (h.pending()) w.fault("header: a pending area is named");
    uint32_t prevEnd = 0;
    uint64_t slots = 0;
    // Block k holds slots of k units: from 10 to 16, block 3 has two slots, while 10 to 17 is not
    // whole. Gaps between blocks are allowed, overlaps are not.
    for (int k = 1; k <= kClasses; ++k) {
        if (h.first[k] > h.end[k] || (h.end[k] - h.first[k]) % uint32_t(k) != 0)
            w.fault("size block " + std::to_string(k) + ": not whole slots");
        else
            slots += (h.end[k] - h.first[k]) / uint32_t(k);
        if (h.first[k] < prevEnd)
            w.fault("size block " + std::to_string(k) + ": overlaps block below");
        prevEnd = h.end[k];
    }
    // A file without a root is a valid empty one as long as no block holds a slot; its height
    // stays 0.
    if (h.root == kNoRoot) {
        if (slots) w.fault("header: no root but " + std::to_string(slots) + " page slots");
        return r;
    }
    uint8_t head[kHeaderSize];
    {
        Bytes img;
        if (f.readSlot(h.root, &img) && img.size() >= kPageHead) {
            // Byte 12 of the image is taken as the root's level, from which the levels expected
            // further down are counted. A root that is a leaf has level 0 and gives height 1.
            head[0] = img[12];
        } else {
            w.fault("root page " + std::to_string(h.root) + " cannot be read");
            return r;
        }
    }
    r.height = uint8_t(head[0] + 1);
    w.walk(h.root, head[0], nullptr, nullptr);
    // Each reached address is in the set once, so with 12 slots and 11 pages one slot is lost to
    // the tree. A subtree skipped for an earlier fault shows up here as well.
    if (w.seen.size() != slots)
        w.fault(std::to_string(slots) + " page slots in the size blocks, " +
                std::to_string(w.seen.size()) + " pages in the tree");
    return r;
}

} // namespace twl
