#!/usr/bin/python3
"""An independent reader of engine files, written from engine/FORMAT.md and the
file layout it describes, sharing no code with the engine: it walks the header,
every page from the root (deciphering and run-length decoding them itself),
every entry, and sorts the TreeRecords into tables, records, key entries, memo
chunks, definition chunks and statistics. It prints one summary line per
table and one for the file, in the words `twl check` uses, and a line per
fault it finds; exit status 1 when it found any.

    twlcheck.py FILE [--password TEXT]
"""
import struct
import sys

UNIT = 256
HEADER = 512
MAX_IMAGE = 59 * UNIT
SIGNATURE = b"tArN"
NO_ROOT = 0xFFFFFFFF
DATA, STATS, DEFINITION, MEMO, TABLENAME, MARKER = 0xF3, 0xF6, 0xFA, 0xFC, 0xFE, 0xFF
MASK = 0xFFFFFFFF


# ---- cipher (per 64-byte block, 16 little-endian words) ----------------------

def _words(b):
    return list(struct.unpack("<16I", b))


def _bytes(w):
    return struct.pack("<16I", *w)


def encipher_block(key, block):
    k, b = _words(key), _words(block)
    for i in range(16):
        kk = k[i]
        j = kk % 16
        x, y = b[i], b[j]
        b[j] = (kk + ((kk & y) | (x & ~kk & MASK))) & MASK
        b[i] = (kk + ((kk & x) | (y & ~kk & MASK))) & MASK
    return _bytes(b)


def decipher_block(key, block):
    k, b = _words(key), _words(block)
    for i in range(15, -1, -1):
        kk = k[i]
        j = kk % 16
        x, y = b[i], b[j]
        b[i] = ((kk & ((x - kk) & MASK)) | (((y - kk) & MASK) & ~kk)) & MASK
        b[j] = ((kk & ((y - kk) & MASK)) | (((x - kk) & MASK) & ~kk)) & MASK
    return _bytes(b)


def derive_key(password):
    walk = list(password) + [0]
    key = bytearray(64)
    for i in range(64):
        byte = walk[(1 + i) % len(walk)]
        key[(37 * i + 11) % 64] = (i + byte) % 256
    key = bytes(key)
    for _ in range(2):
        key = encipher_block(key, key)
    return key


class File:
    def __init__(self, path, password=None):
        with open(path, "rb") as f:
            self.raw = f.read()
        self.key = derive_key(password.encode("latin-1")) if password else None

    def read(self, pos, n):
        data = self.raw[pos:pos + n]
        if len(data) != n:
            raise ValueError("read past the end of the file at %d" % pos)
        if not self.key:
            return data
        return b"".join(decipher_block(self.key, data[i:i + 64]) for i in range(0, n, 64))


# ---- header -------------------------------------------------------------------

def parse_header(h):
    if len(h) != HEADER or h[14:18] != SIGNATURE:
        return None
    pos, size = struct.unpack_from("<IH", h, 0)
    pstart, pend = struct.unpack_from("<II", h, 6)
    last = struct.unpack_from(">I", h, 20)[0]
    counter, root = struct.unpack_from("<II", h, 24)
    first = list(struct.unpack_from("<60I", h, 32))
    end = list(struct.unpack_from("<60I", h, 272))
    return dict(pos=pos, size=size, pstart=pstart, pend=pend, last=last, counter=counter,
                root=root, first=first, end=end)


def committed_end(hdr):
    top = HEADER
    for k in range(1, 60):
        if hdr["end"][k] > hdr["first"][k]:
            top = hdr["end"][k] * UNIT + HEADER
    return top


# ---- pages --------------------------------------------------------------------

def varint(b, at):
    value = shift = 0
    while True:
        c = b[at]
        at += 1
        value |= (c & 0x7F) << shift
        shift += 7
        if not c & 0x80:
            return value, at


def run_length_decode(b, want):
    out = bytearray()
    at = 0
    while len(out) < want:
        n, at = varint(b, at)
        out += b[at:at + n]
        at += n
        if len(out) >= want:
            break
        r, at = varint(b, at)
        out += bytes([out[-1]]) * r
    if len(out) != want:
        raise ValueError("run-length data gives %d bytes, not %d" % (len(out), want))
    return bytes(out)


def parse_page(img):
    home, stored, plain, _estimate, count, level = struct.unpack_from("<IHHHHB", img, 0)
    head = 13 + (4 * count if level > 0 else 0)
    children = list(struct.unpack_from("<%dI" % count, img, 13)) if level > 0 else []
    if stored < plain:
        area = run_length_decode(img[head:stored], plain - head)
    else:
        area = img[head:plain]
    entries, at, prev, total, keylen = [], 0, b"", 0, 0
    for i in range(count):
        flags = area[at]
        at += 1
        if flags & 0x80:
            total = struct.unpack_from("<H", area, at)[0]
            at += 2
        if flags & 0x40:
            keylen = struct.unpack_from("<H", area, at)[0]
            at += 2
        if i == 0 and flags & 0xC0 != 0xC0:
            raise ValueError("the first entry lacks its lengths")
        shared = flags & 0x3F
        full = prev[:shared] + area[at:at + total - shared]
        at += total - shared
        if len(full) != total or keylen > total:
            raise ValueError("entry %d is cut short" % i)
        entries.append((full[:keylen], full[keylen:]))
        prev = full
    if at != len(area):
        raise ValueError("entries end at %d of %d bytes" % (at, len(area)))
    return dict(home=home, stored=stored, level=level, entries=entries, children=children)


class Checker:
    def __init__(self, path, password=None):
        self.f = File(path, password)
        self.faults = []
        self.pages = 0
        self.leaves = []  # (key, data) in walk order

    def fault(self, text):
        self.faults.append(text)

    def block_of(self, hdr, address):
        for k in range(1, 60):
            if hdr["first"][k] <= address < hdr["end"][k]:
                return k
        return 0

    def walk(self, hdr, address, level, lower, seen):
        where = "page %d" % address
        if address in seen:
            self.fault(where + ": reached twice")
            return
        seen.add(address)
        k = self.block_of(hdr, address)
        if not k or (address - hdr["first"][k]) % k:
            self.fault(where + ": not a slot of any size block")
            return
        pos = address * UNIT + HEADER
        try:
            img = self.f.read(pos, k * UNIT)
            page = parse_page(img)
        except (ValueError, IndexError, struct.error) as e:
            self.fault(where + ": " + str(e))
            return
        self.pages += 1
        if page["home"] != pos:
            self.fault(where + ": home position %d" % page["home"])
        if (page["stored"] + UNIT - 1) // UNIT != k:
            self.fault(where + ": stored size %d in a slot of %d units" % (page["stored"], k))
        if level is not None and page["level"] != level:
            self.fault(where + ": level %d, expected %d" % (page["level"], level))
        entries = page["entries"]
        if not entries:
            self.fault(where + ": no entries")
            return
        for a, b in zip(entries, entries[1:]):
            if a[0] >= b[0]:
                self.fault(where + ": entries out of order")
                break
        if lower is not None and entries[0][0] != lower:
            self.fault(where + ": first key is not its index entry")
        if page["level"] == 0:
            self.leaves.extend(entries)
            return
        for (key, data), child in zip(entries, page["children"]):
            if data:
                self.fault(where + ": index entry with data")
            self.walk(hdr, child, page["level"] - 1, key, seen)

    def run(self):
        try:
            hdr = parse_header(self.f.read(0, HEADER)) if len(self.f.raw) >= HEADER else None
        except ValueError:
            hdr = None
        if len(self.f.raw) == 0:
            hdr = dict(pstart=0, pend=0, last=0, root=NO_ROOT, first=[0] * 60, end=[0] * 60)
        if hdr is None:
            self.fault("not an engine file")
            return self.report({})
        if hdr["pstart"] != hdr["pend"]:
            self.fault("header: a pending area is named")
        slots = 0
        for k in range(1, 60):
            if hdr["first"][k] > hdr["end"][k] or (hdr["end"][k] - hdr["first"][k]) % k:
                self.fault("size block %d: not whole slots" % k)
            else:
                slots += (hdr["end"][k] - hdr["first"][k]) // k
            if k > 1 and hdr["first"][k] < hdr["end"][k - 1]:
                self.fault("size block %d: overlaps block below" % k)
        if self.f.raw and committed_end(hdr) > len(self.f.raw):
            self.fault("header: committed end %d past the file's %d bytes"
                       % (committed_end(hdr), len(self.f.raw)))
        seen = set()
        if hdr["root"] != NO_ROOT:
            self.walk(hdr, hdr["root"], None, None, seen)
            if len(seen) != slots:
                self.fault("%d page slots in the size blocks, %d pages in the tree"
                           % (slots, len(seen)))
        keys = [k for k, _ in self.leaves]
        if keys and keys[0] != b"":
            self.fault("the first leaf entry is not the minimum")
        for a, b in zip(keys, keys[1:]):
            if a >= b:
                self.fault("leaf keys out of order across pages")
                break
        return self.report(hdr)

    def report(self, hdr):
        names, tables = {}, {}
        for key, data in self.leaves:
            if not key:
                continue
            if key[0] == TABLENAME:
                names[key[1:].decode("latin-1")] = struct.unpack(">I", data[:4])[0]
                continue
            if key[0] == MARKER or len(key) < 5:
                continue
            t = tables.setdefault(struct.unpack(">I", key[:4])[0],
                                  dict(records=set(), keys={}, memos=0, defs=0, stats={}))
            kind = key[4]
            if kind == DATA and len(key) == 9:
                t["records"].add(struct.unpack(">I", key[5:9])[0])
            elif kind == STATS and len(key) == 6:
                t["stats"][key[5]] = struct.unpack("<II", data[:8])
            elif kind == DEFINITION:
                t["defs"] += 1
            elif kind == MEMO:
                t["memos"] += 1
            elif kind < 240:
                # The record number: the key part's last 4 bytes (duplicates
                # allowed) or the data.
                recno = struct.unpack(">I", (data if len(data) == 4 else key[-4:])[:4])[0]
                t["keys"].setdefault(kind, []).append(recno)
        highest = 0
        lines = []
        for name, tid in sorted(names.items()):
            highest = max(highest, tid)
            t = tables.get(tid)
            if t is None:
                self.fault("table %s: no definition" % name)
                lines.append("table %s: 0 records" % name)
                continue
            highest = max([highest] + list(t["records"]))
            count = t["stats"].get(DATA, (None, None))[0]
            if count != len(t["records"]):
                self.fault("table %s: record count %s but %d records" % (name, count, len(t["records"])))
            for number, recnos in sorted(t["keys"].items()):
                stat = t["stats"].get(number)
                if stat is None:
                    self.fault("table %s: key %d has entries but no statistics" % (name, number + 1))
                elif stat[0] != len(recnos):
                    self.fault("table %s: key %d: entry count %d but %d entries"
                               % (name, number + 1, stat[0], len(recnos)))
                for r in recnos:
                    if r not in t["records"]:
                        self.fault("table %s: key %d: entry for record %d, which does not exist"
                                   % (name, number + 1, r))
            lines.append("table %s: %d records, %d key entries, %d memo chunks" % (
                name, len(t["records"]), sum(len(v) for v in t["keys"].values()), t["memos"]))
        for tid in tables:
            highest = max(highest, tid)
            if tid not in names.values():
                self.fault("table id %d: records without a table name" % tid)
        if hdr and highest > hdr["last"]:
            self.fault("header: last issued number %d lies below number %d" % (hdr["last"], highest))
        for fault in self.faults:
            print("fault: " + fault)
        for line in lines:
            print(line)
        print("%d pages, %d entries, %d tables, %d faults"
              % (self.pages, len(self.leaves), len(names), len(self.faults)))
        return 1 if self.faults else 0


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--password"):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    return Checker(argv[1], argv[3] if len(argv) == 4 else None).run()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
