// The twl commands. twl reads the table definitions stored in the file to
// decode records: it needs no FileBlock of its own.
#include "twl.h"
#include "twl_files.h"

#include "file/check.h"
#include "file/engine_file.h"
#include "keys/build.h"
#include "keys/keys.h"
#include "records/names.h"
#include "records/table.h"
#include "records/tablecheck.h"

#include "core/dict/password.h"
#include "file/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace twltool {
namespace {

using namespace twl;

// The settled command line of one run. An empty `table` means every table. `password` is what
// run() chose after the defaults and a look at the header, which may differ from what was typed.
struct Options {
    std::string command, file, table, password;
    bool passwordGiven = false; // --password on the command line, not the default
    bool keys = false, json = false;
};

const char* kUsage =
    "usage: twl COMMAND FILE [OPTIONS]\n"
    "  tables FILE                       tables of a file\n"
    "  dump FILE [--table NAME] [--keys] [--json]\n"
    "                                    records (and key entries) of every table, or one\n"
    "  check FILE                        walk every page and table, list faults\n"
    "  rebuild FILE                      rebuild every key\n"
    "  import FILE[\\!TABLE]              a table's stored definition\n"
    "  copy FROM[\\!TABLE] TO[\\!TABLE] [--force]\n"
    "                                    copy a file or a table; never replaces an existing\n"
    "                                    file or table unless --force is given\n"
    "  rename FROM[\\!TABLE] TO[\\!TABLE]  move; never replaces an existing file or table\n"
    "  remove FILE[\\!TABLE]              remove a table (the file, when it was the only one)\n"
    "  compact FILE                      rewrite into fresh pages (nobody else may have it open)\n"
    "  recover FILE [--forward|--back]   finish or drop an interrupted commit and say which;\n"
    "                                    the option decides one whose transaction control\n"
    "                                    file is gone (twl never guesses)\n"
    "FILE\\!TABLE names one table of a file (FILE alone: its only or unnamed one).\n"
    "Options of every command:\n"
    "  --password=TEXT, --password TEXT  the owner password of an enciphered file (default:\n"
    "                                    $VELMORAN_OWNER_PASSWORD, else Velmoran's own, as\n"
    "                                    the program uses); a file without one ignores it\n"
    "  -h, --help                        this text\n"
    "Exit status: 0 fine, 1 faults found or the command failed, 2 bad usage or a file that\n"
    "cannot be read.\n";

// The password a file is opened with: none for a file that is not enciphered (its
// header reads as it stands, or it is still all zeros), else the one in force.
std::string passwordFor(const std::string& given, const std::string& password) {
    // Only the file part of the name matters here. Where the path, the open or the read fails, the
    // password is returned unchanged, and the real open later reports the error.
    std::string file, table, path;
    splitTableName(given, &file, &table);
    if (!fullPathOf(file, &path)) return password;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return password;
    uint8_t buf[kHeaderSize];
    // Reads the raw header without going through the engine. A file shorter than a header cannot
    // be judged and keeps the password.
    const bool full = pread(fd, buf, kHeaderSize, 0) == ssize_t(kHeaderSize);
    ::close(fd);
    if (!full) return password;
    FileHeader h;
    bool zeros = true;
    for (uint8_t b : buf)
        zeros = zeros && b == 0;
    // An all-zero header has no signature to decode, so it is tested separately. This is also why
    // a password given for a plain file does no harm: it is dropped here.
    return zeros || decodeHeader(buf, &h) ? std::string() : password;
}

// --name=VALUE or --name VALUE; true when `args[*i]` is the option (its value in *value,
// *i past it), with *missing set when no value follows.
bool valueOption(const std::vector<std::string>& args, size_t* i, const std::string& name,
                 std::string* value, bool* missing) {
    // A reference to the option's own element; it still names the option after *i has moved on to
    // the value.
    const std::string& a = args[*i];
    // rfind from position 0 can match only at the start, so this is a prefix test. `--table=`
    // gives an empty value and does not count as missing.
    if (a.rfind(name + "=", 0) == 0) {
        *value = a.substr(name.size() + 1);
        return true;
    }
    if (a != name) return false;
    // Takes the next argument whatever it looks like, even one that starts with a dash.
    if (*i + 1 < args.size())
        *value = args[++*i];
    else
        *missing = true;
    // True also when the value is missing: the option was recognised, and the caller looks at
    // *missing.
    return true;
}

// Windows-1252 bytes 0x80..0x9F as Unicode (0 where undefined).
const uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Appends one code point in one to three bytes. Three are enough because the callers pass nothing
// above 0xFFFF. For example, 0x20AC becomes E2 82 AC and 0xE9 becomes C3 A9.
void utf8(std::string& out, uint32_t c) {
    if (c < 0x80)
        out.push_back(char(c));
    else if (c < 0x800) {
        out.push_back(char(0xC0 | c >> 6));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xE0 | c >> 12));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Text of the record (ANSI) as a quoted, escaped UTF-8 string.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    // The unsigned type matters: as a signed char, bytes from 0x80 up would be negative and land
    // in the control character branch.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c >= 0x80 && c < 0xA0) {
            // Only 0x80 to 0x9F need the table; from 0xA0 up the byte equals its Unicode code
            // point. 0x81 is undefined there and comes out as U+FFFD.
            utf8(out, kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0xFFFD);
        } else {
            utf8(out, c);
        }
    }
    return out + "\"";
}

// Removes the padding at the end only; blanks in front stay, and a text of nothing but padding
// becomes empty.
std::string trimRight(std::string_view s, char c = ' ') {
    size_t n = s.size();
    while (n && s[n - 1] == c)
        --n;
    return std::string(s.substr(0, n));
}

// Copies instead of casting the pointer, because a field may start at any offset of the record and
// need not be aligned for T.
template <class T> T rd(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The shortest text that reads back to the same value; JSON has no
// non-finite numbers: null there.
template <class F> std::string number(F v, bool json) {
    // Has to come first: to_chars would write nan or inf, which a JSON parser refuses.
    if (!std::isfinite(v)) return json ? "null" : std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
    char buf[64];
    // to_chars without a precision gives the shortest exact text and ignores the locale, so the
    // decimal sign is always a point. It adds no terminator, hence r.ptr as the end.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Packed decimal: sign in the high nibble of the first byte, then digits.
std::string decimal(const uint8_t* p, unsigned size, unsigned places) {
    std::string digits;
    // The first byte gives one digit and each later byte two, so `size` bytes hold 2 * size - 1
    // digits. With two places, 10 12 34 gives the digits 01234, then 012.34, and finally -12.34.
    for (unsigned i = 0; i < size; ++i) {
        if (i > 0) digits.push_back(char('0' + (p[i] >> 4 & 0x0F) % 10));
        // % 10 keeps a damaged nibble above 9 from printing something that is not a digit.
        digits.push_back(char('0' + (p[i] & 0x0F) % 10));
    }
    while (digits.size() <= places)
        digits.insert(0, 1, '0'); // 0.05 with two places from one digit
    if (places) digits.insert(digits.size() - places, 1, '.');
    size_t lead = 0;
    // Drops leading zeros but keeps the one before the point, and the last one of a plain 0.
    while (lead + 1 < digits.size() && digits[lead] == '0' && digits[lead + 1] != '.')
        ++lead;
    digits.erase(0, lead);
    // Any nonzero high nibble in the first byte counts as minus. An empty field has no byte to
    // look at and prints as 0.
    return (size && p[0] > 0x0F ? "-" : "") + digits;
}

// Prints one value of a field. `esize` is the size of a single element, not of the whole array,
// and bounds every read of variable length below.
std::string element(const Field& f, const uint8_t* p, unsigned esize, bool json) {
    switch (f.type) {
    case TWL_T_BYTE:
        return std::to_string(p[0]);
    case TWL_T_SHORT:
        return std::to_string(rd<int16_t>(p));
    case TWL_T_USHORT:
        return std::to_string(rd<uint16_t>(p));
    case TWL_T_LONG:
        return std::to_string(rd<int32_t>(p));
    case TWL_T_ULONG:
        return std::to_string(rd<uint32_t>(p));
    case TWL_T_SREAL:
        return number(rd<float>(p), json);
    case TWL_T_REAL:
        return number(rd<double>(p), json);
    case TWL_T_DECIMAL:
        return decimal(p, esize, f.decPlaces);
    case TWL_T_STRING:
        // Fixed-length text is filled up with blanks, which are not part of the value.
        return quoted(trimRight(std::string_view(reinterpret_cast<const char*>(p), esize)));
    case TWL_T_CSTRING:
        // strnlen stops at the element's end when the terminator is missing, so a damaged record
        // cannot make it read into the next field.
        return quoted(std::string_view(reinterpret_cast<const char*>(p),
                                       strnlen(reinterpret_cast<const char*>(p), esize)));
    case TWL_T_PSTRING: {
        // The first byte holds the length. It is cut to the bytes that follow it: a length of 200
        // in an element of 20 reads 19.
        const unsigned len = esize ? std::min<unsigned>(p[0], esize - 1) : 0;
        return quoted(std::string_view(reinterpret_cast<const char*>(p) + 1, len));
    }
    // A type without a case of its own is shown as quoted hex, which is valid in JSON as well.
    default: {
        std::string hex = "\"";
        char b[4];
        for (unsigned i = 0; i < esize; ++i) {
            std::snprintf(b, sizeof b, "%02x", p[i]);
            hex += b;
        }
        return hex + "\"";
    }
    }
}

std::string fieldValue(const Field& f, const uint8_t* rec, bool json) {
    // `size` covers the whole array: 12 bytes with 3 elements make 4 each, read at offset, offset
    // + 4 and offset + 8. An element count of 0 is treated as a single value, which also avoids
    // dividing by zero.
    const unsigned esize = f.elements ? f.size / f.elements : f.size;
    if (f.elements <= 1) return element(f, rec + f.offset, esize, json);
    std::string out = "[";
    for (unsigned e = 0; e < f.elements; ++e) {
        if (e) out += ",";
        out += element(f, rec + f.offset + e * esize, esize, json);
    }
    return out + "]";
}

// Owns the open store for the length of one command, so every return path commits and releases it.
// The commands declare it before any table handle, because those handles point at the store and
// have to go first.
struct OpenFile {
    StoreFile* store = nullptr;
    ~OpenFile() {
        if (store) {
            // A destructor cannot report a failure, so a command that writes does its own commit
            // and checks the result, as cmdRebuild does.
            store->commit();
            releaseStoreFile(store);
        }
    }
};

// Texts for the status codes a user is likely to meet; any other code is shown by its number.
std::string describe(int code) {
    switch (code) {
    case TWL_ENOTFOUND:
        return "no such file";
    case TWL_EPATH:
        return "no such folder";
    case TWL_EACCESS:
        return "access denied";
    case TWL_ENOTTWL:
        return "not an engine file (or the owner password is wrong)";
    case TWL_EBADNAME:
        return "invalid file name";
    default:
        return "error " + std::to_string(code);
    }
}

// Whether a file that is not readable as an engine file looks like one whose
// header is enciphered: an engine file's length (512 + whole 256-byte units)
// and a header without the plain signature whose bytes look enciphered (a
// plain header is mostly zeros, text has few bytes above 0x7F; an enciphered
// one has about half of them there and few zeros).
bool looksEnciphered(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    uint8_t h[512];
    const size_t got = std::fread(h, 1, sizeof h, in);
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::fclose(in);
    // 512 plus whole units of 256 is the same as at least 512 and divisible by 256.
    if (got != sizeof h || size < 512 || size % 256 != 0) return false;
    if (std::memcmp(h + 14, "tArN", 4) == 0) return false;
    const auto high = std::count_if(h, h + sizeof h, [](uint8_t b) { return b >= 0x80; });
    const auto zeros = std::count(h, h + sizeof h, uint8_t(0));
    // Of 512 evenly spread bytes about 256 are above 0x7F and about 2 are zero, so both limits
    // leave a wide margin. A file of 1024 letters x has none above 0x7F and is turned down.
    return high >= 128 && zeros < 64;
}

// Opens the file for a command and prints the reason when that fails. Returns 0 or the exit status
// 2, so callers can write `if (int rc = openFile(...)) return rc;`. *path receives the full name
// used in messages.
int openFile(const Options& o, bool write, OpenFile* f, std::string* path, std::ostream& err) {
    if (Status s = fullPathOf(o.file, path); !s) {
        err << "twl: " << o.file << ": " << describe(s.code) << "\n";
        return 2;
    }
    if (Status s = openStoreFile(
            *path, write ? TWL_ACCESS_READWRITE | TWL_SHARE_DENY_WRITE : TWL_SHARE_DENY_NONE,
            o.password, &f->store);
        !s) {
        // The hint is only for users who gave no password. With one given, the general text
        // already says that it may be wrong.
        if (s.code == TWL_ENOTTWL && !o.passwordGiven && looksEnciphered(*path))
            err << "twl: " << *path
                << ": the file has an owner password (its header is enciphered): give it with "
                   "--password TEXT (the one tried, $VELMORAN_OWNER_PASSWORD or else Velmoran's "
                   "own, does not open it: the owner password is wrong)\n";
        else
            err << "twl: " << *path << ": " << describe(s.code) << "\n";
        return 2;
    }
    return 0;
}

// Lists table names with their numbers in key order. Each entry's key is the kind byte followed by
// the name, and its data is the table number.
std::vector<std::pair<std::string, uint32_t>> tableNames(Tree& t) {
    std::vector<std::pair<std::string, uint32_t>> out;
    std::string at(1, char(TR_TABLENAME));
    Entry e;
    // Each step asks for the entry after `at`, so the loop has to move `at` on. It ends at the
    // first key of another kind.
    while (t.next(at, &e) && !e.key().empty() && uint8_t(e.key()[0]) == TR_TABLENAME) {
        at = std::string(e.key());
        out.push_back({std::string(e.key().substr(1)), recNoFrom(e.data())});
    }
    return out;
}

// A handle for a stored table, ready for the table layer's functions.
bool loadTable(StoreFile& f, const std::string& name, uint32_t tid, OwnedHandle* oh,
               std::ostream& err) {
    Definition d;
    if (!readDefinition(f, tid, &d)) {
        err << "twl: table " << name << ": its definition cannot be read\n";
        return false;
    }
    handleFromDefinition(d, oh);
    // The stored definition does not supply these members. They are set before detectOem, which is
    // given the handle and may only then rely on them.
    TableHandle& h = *oh->h;
    h.tableId = tid;
    h.tableName = name;
    // A borrowed pointer: the store has to stay open for as long as the handle is used.
    h.file = &f;
    if (detectOem(f, h)) h.attributes |= TWL_ATTR_OEM;
    return true;
}

int cmdTables(const Options& o, std::ostream& out, std::ostream& err) {
    OpenFile f;
    std::string path;
    if (int rc = openFile(o, false, &f, &path, err)) return rc;
    const auto names = tableNames(*f.store);
    out << path << "\n";
    for (const auto& [name, tid] : names) {
        OwnedHandle oh;
        // A table with an unreadable definition is reported and skipped, but the total below still
        // counts it.
        if (!loadTable(*f.store, name, tid, &oh, err)) continue;
        TableHandle& h = *oh.h;
        Stats st;
        // The count comes from the stored statistics, so no record is read.
        readStats(h, TR_DATA, &st);
        out << "  " << name << ": " << st.count << " records of " << h.recordLength << " bytes, "
            << h.fields.size() << " fields, " << h.keys.size() << " keys, " << h.memos.size()
            << " memos" << (h.oem() ? ", OEM text" : "") << "\n";
    }
    out << names.size() << (names.size() == 1 ? " table\n" : " tables\n");
    return 0;
}

// Prints one record on one line. The caller has already unpacked it into h.record; only the memos
// are fetched here, by record number.
void dumpRecord(TableHandle& h, uint32_t recno, bool json, std::ostream& out) {
    readMemos(h, recno);
    if (json)
        out << "{\"record\":" << recno;
    else
        out << "record " << recno << ":";
    for (const Field& f : h.fields) {
        // Overlays and groups get no entry of their own in the output.
        if (f.overlay || f.type == TWL_T_GROUP) continue;
        const std::string v = fieldValue(f, h.record, json);
        if (json)
            out << "," << quoted(f.name) << ":" << v;
        else
            out << " " << f.name << "=" << v;
    }
    for (const Memo& m : h.memos) {
        std::string v;
        if (m.isBlob()) {
            std::string hex;
            char b[4];
            for (uint8_t c : m.blob) {
                std::snprintf(b, sizeof b, "%02x", c);
                hex += b;
            }
            // Text output gives only a blob's size, while JSON carries its content in hex so that
            // nothing is lost.
            v = json ? "\"" + hex + "\"" : std::to_string(m.blob.size()) + " bytes";
        } else {
            v = quoted(trimRight(
                std::string_view(reinterpret_cast<const char*>(m.buffer.data()), m.buffer.size())));
        }
        if (json)
            out << "," << quoted(m.name) << ":" << v;
        else
            out << " " << m.name << "=" << v;
    }
    out << (json ? "}\n" : "\n");
}

int cmdDump(const Options& o, std::ostream& out, std::ostream& err) {
    OpenFile f;
    std::string path;
    if (int rc = openFile(o, false, &f, &path, err)) return rc;
    const auto names = tableNames(*f.store);
    bool any = false;
    for (const auto& [name, tid] : names) {
        // The name has to match exactly, including letter case.
        if (!o.table.empty() && name != o.table) continue;
        any = true;
        OwnedHandle oh;
        // Unlike tables, a dump stops at the first definition it cannot read.
        if (!loadTable(*f.store, name, tid, &oh, err)) return 1;
        TableHandle& h = *oh.h;
        // Headings and counts are left out of JSON output, so that each line remains one object a
        // parser can read by itself.
        if (!o.json) out << "table " << name << "\n";
        const std::string prefix = kindPrefix(tid, TR_DATA);
        std::string at = prefix;
        Entry e;
        uint32_t n = 0;
        // A record's key is 9 bytes: the 5 of the prefix, then a record number of 4. The walk ends
        // at the first key of another length or kind.
        while (f.store->next(at, &e) && e.keyLen == 9 && sameKind(e.key(), prefix)) {
            at = std::string(e.key());
            // Converts the stored form into h.record, from which dumpRecord takes each field by
            // its offset.
            toApp(h, e.data(), h.record);
            dumpRecord(h, recNoFrom(e.key().substr(5)), o.json, out);
            ++n;
        }
        if (o.keys) {
            for (Key& k : h.keys) {
                // Dynamic keys and keys without components are not listed.
                if (k.dynamic() || k.comps.empty()) continue;
                const std::string kp = kindPrefix(tid, uint8_t(k.number));
                std::string kat = kp;
                std::vector<uint32_t> order;
                // Entries come in key order, so collecting their record numbers gives the order in
                // which the key sorts the records.
                while (f.store->next(kat, &e) && sameKind(e.key(), kp)) {
                    kat = std::string(e.key());
                    order.push_back(entryRecNo(e));
                }
                if (o.json) {
                    out << "{\"key\":" << quoted(k.name) << ",\"records\":[";
                    for (size_t i = 0; i < order.size(); ++i)
                        out << (i ? "," : "") << order[i];
                    out << "]}\n";
                } else {
                    out << "key " << k.name << " (" << order.size() << " entries):";
                    for (uint32_t r : order)
                        out << " " << r;
                    out << "\n";
                }
            }
        }
        if (!o.json) out << n << (n == 1 ? " record\n" : " records\n");
    }
    // Only a table asked for by name can be missing; a file without tables dumps as nothing and
    // succeeds.
    if (!any && !o.table.empty()) {
        err << "twl: " << path << ": no table named "
            << (o.table.empty() ? std::string("UNNAMED") : o.table) << "\n";
        return 1;
    }
    return 0;
}

int cmdCheck(const Options& o, std::ostream& out, std::ostream& err) {
    OpenFile f;
    std::string path;
    if (int rc = openFile(o, false, &f, &path, err)) return rc;
    // One check yields two lists of faults, those of the file's structure and those of its tables.
    // Both are printed and both count towards the exit status.
    const TableCheckReport r = checkTables(*engineFileOf(f.store));
    for (const std::string& fault : r.file.faults)
        out << "fault: " << fault << "\n";
    for (const std::string& fault : r.faults)
        out << "fault: " << fault << "\n";
    for (const TableSummary& t : r.tables)
        out << "table " << t.name << ": " << t.records << " records, " << t.keys << " keys, "
            << t.memos << " memos\n";
    const size_t faults = r.file.faults.size() + r.faults.size();
    // The word `tables` stays plural even for one, unlike in cmdTables; the tests look for `1
    // tables, 0 faults`.
    out << path << ": " << r.file.pages << " pages, " << r.file.entries << " entries, "
        << r.tables.size() << " tables, " << faults << (faults == 1 ? " fault\n" : " faults\n");
    return faults ? 1 : 0;
}

// Rebuilds each table in its own transaction, so tables already done stay rebuilt when a later one
// fails.
int cmdRebuild(const Options& o, std::ostream& out, std::ostream& err) {
    OpenFile f;
    std::string path;
    if (int rc = openFile(o, true, &f, &path, err)) return rc;
    int rc = 0;
    for (const auto& [name, tid] : tableNames(*f.store)) {
        if (!o.table.empty() && name != o.table) continue;
        OwnedHandle oh;
        if (!loadTable(*f.store, name, tid, &oh, err)) {
            // An unreadable definition costs only this table; the others are still rebuilt and the
            // exit status tells of it.
            rc = 1;
            continue;
        }
        if (Status s = f.store->beginWrite(); !s) {
            err << "twl: " << path << ": " << describe(s.code) << "\n";
            return 1;
        }
        Status s = rebuildKeysFully(*oh.h);
        // The commit runs whatever the rebuild returned, because it closes the transaction begun
        // above. Its error is kept only if the rebuild succeeded, so the first failure is the one
        // reported.
        if (Status c = f.store->commit(); s && !c) s = c;
        Stats st;
        readStats(*oh.h, TR_DATA, &st);
        // Duplicates are not treated as a broken rebuild: the loop goes on with the next table,
        // and only the exit status becomes 1.
        if (s.code == TWL_EDUPKEY) {
            out << "table " << name << ": " << st.count
                << " records; duplicate values left out of a unique key\n";
            rc = 1;
        } else if (!s) {
            err << "twl: table " << name << ": rebuild failed: " << describe(s.code) << "\n";
            return 1;
        } else {
            out << "table " << name << ": " << st.count << " records, keys rebuilt\n";
        }
    }
    return rc;
}

} // namespace

// Parses the arguments, settles the password and passes control to one command. Options may stand
// before, between or after the plain arguments. Returns the exit status and writes only to the two
// streams, which lets the tests call it directly.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    FileCommand fc;
    bool passwordGiven = false, missing = false;
    std::vector<std::string> plain;
    // Returns 2 so that every complaint about the command line can end with `return usage(...)`.
    auto usage = [&](const std::string& why) {
        if (!why.empty()) err << "twl: " << why << "\n";
        err << kUsage;
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--keys")
            o.keys = true;
        else if (a == "--json")
            o.json = true;
        else if (a == "--force")
            fc.force = true;
        else if (a == "--forward" || a == "--back")
            fc.forced = a == "--forward" ? 1 : 0;
        else if (valueOption(args, &i, "--table", &o.table, &missing))
            ;
        else if (valueOption(args, &i, "--password", &o.password, &missing))
            passwordGiven = o.passwordGiven = true;
        else if (a == "-h" || a == "--help") {
            out << kUsage;
            // Help ends the run at once, before any check for a command or file.
            return 0;
        } else if (a.size() > 1 && a[0] == '-')
            return usage("unknown option " + a);
        else
            plain.push_back(a);
        // `a` still names the option here, not its value, so the message reads for example
        // `--table needs a value`.
        if (missing) return usage(a + " needs a value");
    }
    if (plain.empty()) return usage("");
    o.command = plain[0];
    const bool file = isFileCommand(o.command);
    if (!file && o.command != "tables" && o.command != "dump" && o.command != "check" &&
        o.command != "rebuild")
        return usage("unknown command " + o.command);
    // Counts the command word too: 3 is the command and two files, 2 the command and one.
    const size_t want = o.command == "copy" || o.command == "rename" ? 3 : 2;
    if (plain.size() != want)
        return usage(o.command + " takes " + (want == 3 ? "two files" : "one file"));
    if (fc.force && o.command != "copy") return usage("--force is an option of copy only");
    if (fc.forced >= 0 && o.command != "recover")
        return usage("--forward and --back are options of recover only");
    // As the program: the option, else the variable, else the built-in one (empty: as unset).
    if (!passwordGiven || o.password.empty()) {
        const char* env = std::getenv(vel::dict::kOwnerPasswordEnv);
        // A variable that is set but empty counts as unset.
        o.password = env && *env ? env : vel::dict::kDefaultOwnerPassword;
    }
    // Judged by the first file named, so for copy and rename it is the source that decides whether
    // a password is used.
    o.password = passwordFor(plain[1], o.password);
    if (file) {
        fc.command = o.command;
        fc.files.assign(plain.begin() + 1, plain.end());
        fc.password = o.password;
        return runFileCommand(fc, out, err);
    }
    std::string table;
    splitTableName(plain[1], &o.file, &table);
    // --table wins over a table named in the file argument. The split's table is used only when
    // the argument really holds the separator; otherwise a plain file name keeps meaning every
    // table.
    if (plain[1].find("\\!") != std::string::npos && o.table.empty()) o.table = table;
    if (o.command == "tables") return cmdTables(o, out, err);
    if (o.command == "dump") return cmdDump(o, out, err);
    if (o.command == "check") return cmdCheck(o, out, err);
    // Only rebuild can be left here, since unknown commands were refused above.
    return cmdRebuild(o, out, err);
}

} // namespace twltool
