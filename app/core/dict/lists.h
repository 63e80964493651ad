// The one declaration of every file: fields in record order, keys, memos.
// Everything else (record structs, descriptor streams, key and memo
// descriptors, FileBlocks) is generated from these lists; see files.h.
//
//   FIELD(P, NAME, KIND, element size, elements, offset)
//   KEY(P, NAME, attributes, component fields...)   all components ascending
//   MEMO(P, NAME, size)
// The offset is the one the stored files use; it is checked, not used.
#pragma once

// clang-format off

// The thirteen engine files.
#define VEL_LIST_RESACT(P, FIELD, KEY, MEMO)                                   \
    FIELD(P, ACTNUMBER, LONG, 4, 1, 0)                                         \
    FIELD(P, RESOURCE, STRING, 10, 1, 4)                                       \
    KEY(P, RESOURCE_KEY, DUP | OPT | NOCASE, RESOURCE)                         \
    KEY(P, ACTRESOURCE_KEY, UNIQUE | OPT | NOCASE, ACTNUMBER, RESOURCE)        \
    KEY(P, ACTIVITY_KEY, DUP | OPT | NOCASE, ACTNUMBER)

// One 4-byte number makes the whole record, so the length given in VEL_ENGINE_FILES is 4. The key
// carries DUP, so several records may hold the same number; DURLIST has the same shape but does
// not allow that.
#define VEL_LIST_CONTROL(P, FIELD, KEY, MEMO)                                  \
    FIELD(P, NUMBER, LONG, 4, 1, 0)                                            \
    KEY(P, NUMBER_KEY, DUP | OPT | NOCASE, NUMBER)

// The four texts fill the record without gaps: 30 + 30 + 20 + 20 = 100, the record length. Memo
// sizes are not part of that sum. CLIENT_KEY has NOCASE and no DUP, so two names that differ only
// in upper and lower case count as the same client.
#define VEL_LIST_CLIENT(P, FIELD, KEY, MEMO)                                   \
    FIELD(P, CLIENT, STRING, 30, 1, 0)                                         \
    FIELD(P, CONTACT, STRING, 30, 1, 30)                                       \
    FIELD(P, PHONE, STRING, 20, 1, 60)                                         \
    FIELD(P, FAX, STRING, 20, 1, 80)                                           \
    KEY(P, CLIENT_KEY, PRIMARY | UNIQUE | OPT | NOCASE, CLIENT)                \
    MEMO(P, ADDRESS, 120)                                                      \
    MEMO(P, NOTES, 200)

// Fields are packed with no alignment padding, because the descriptor builder places each one at
// the sum of size times elements before it. TYPE takes one byte at 84, so GROUP starts at 85 and
// the 2-byte REPNUMBER lands on the odd offset 113. SETDAY is the one array in these lists: 7
// elements of 1 byte from 120 put REPEND at 127, and its 4 bytes end the record at 131. Moving or
// resizing a field shifts all that follow and no longer fits stored files.
#define VEL_LIST_ACTIVITY(P, FIELD, KEY, MEMO)                                 \
    FIELD(P, ACTNUMBER, LONG, 4, 1, 0)                                         \
    FIELD(P, NAME, STRING, 50, 1, 4)                                           \
    FIELD(P, CLIENT, STRING, 30, 1, 54)                                        \
    FIELD(P, TYPE, BYTE, 1, 1, 84)                                             \
    FIELD(P, GROUP, STRING, 10, 1, 85)                                         \
    FIELD(P, REPEATTYPE, STRING, 18, 1, 95)                                    \
    FIELD(P, REPNUMBER, SHORT, 2, 1, 113)                                      \
    FIELD(P, WEEK, STRING, 4, 1, 115)                                          \
    FIELD(P, WEEKDAY, BYTE, 1, 1, 119)                                         \
    FIELD(P, SETDAY, BYTE, 1, 7, 120)                                          \
    FIELD(P, REPEND, LONG, 4, 1, 127)                                          \
    KEY(P, GROUP_KEY, DUP | OPT | NOCASE, GROUP)                               \
    KEY(P, ACTNUMBER_KEY, PRIMARY | UNIQUE | OPT | NOCASE, ACTNUMBER)          \
    KEY(P, NAME_KEY, DUP | OPT | NOCASE, NAME)                                 \
    KEY(P, CLIENT_KEY, DUP | OPT | NOCASE, CLIENT)                             \
    MEMO(P, NOTES, 1000)

// The only engine file without a key, so its records cannot be reached by key order. The two
// RESERVED fields must stay, since they hold places in the stored layout: the first pushes NAME to
// offset 2, and the second, one byte at 92, pushes STARTTIME to 93. HEIGHT is the last byte, at
// 124, which gives the length of 125.
#define VEL_LIST_USERPREF(P, FIELD, KEY, MEMO)                                 \
    FIELD(P, RESERVED1, SHORT, 2, 1, 0)                                        \
    FIELD(P, NAME, STRING, 50, 1, 2)                                           \
    FIELD(P, CLIENT, STRING, 30, 1, 52)                                        \
    FIELD(P, RESOURCE, STRING, 10, 1, 82)                                      \
    FIELD(P, RESERVED2, BYTE, 1, 1, 92)                                        \
    FIELD(P, STARTTIME, LONG, 4, 1, 93)                                        \
    FIELD(P, DURATION, LONG, 4, 1, 97)                                         \
    FIELD(P, BEGINDAY, LONG, 4, 1, 101)                                        \
    FIELD(P, ENDDAY, LONG, 4, 1, 105)                                          \
    FIELD(P, WEEKEND, BYTE, 1, 1, 109)                                         \
    FIELD(P, INTERVAL, LONG, 4, 1, 110)                                        \
    FIELD(P, SCANTEXT, STRING, 8, 1, 114)                                      \
    FIELD(P, SCANSIZE, SHORT, 2, 1, 122)                                       \
    FIELD(P, HEIGHT, BYTE, 1, 1, 124)

// No duplicates are allowed because DUP is absent; UNIQUE itself is 0 and only documents that.
// Adding DUP beside it would therefore win, and the same duration could then be stored twice.
#define VEL_LIST_DURLIST(P, FIELD, KEY, MEMO)                                  \
    FIELD(P, DURATION, LONG, 4, 1, 0)                                          \
    KEY(P, DURATION_KEY, UNIQUE | OPT | NOCASE, DURATION)

// NAME is as wide as ACTIVITY's NAME, 50 bytes, so a text from here fits there uncut. The key
// ignores case, so "Lunch" and "LUNCH" are one entry.
#define VEL_LIST_ROUTINEACT(P, FIELD, KEY, MEMO)                               \
    FIELD(P, NAME, STRING, 50, 1, 0)                                           \
    KEY(P, NAME_KEY, UNIQUE | OPT | NOCASE, NAME)

// One ACTNUMBER can have many records here. ACTDATES_KEY refuses only a repeat of all four
// numbers, so the same day may appear twice with different times. DATETIME_KEY sorts by day, then
// start, then end, and has DUP because different activities may share a slot. The order of
// components matters: a search by DATE alone can use DATETIME_KEY, but not ACTDATES_KEY, where
// ACTNUMBER comes first.
#define VEL_LIST_DATES(P, FIELD, KEY, MEMO)                                    \
    FIELD(P, ACTNUMBER, LONG, 4, 1, 0)                                         \
    FIELD(P, DATE, LONG, 4, 1, 4)                                              \
    FIELD(P, TIME, LONG, 4, 1, 8)                                              \
    FIELD(P, ENDTIME, LONG, 4, 1, 12)                                          \
    FIELD(P, DATETEXT, STRING, 11, 1, 16)                                      \
    FIELD(P, DAYNAME, STRING, 4, 1, 27)                                        \
    KEY(P, DATETIME_KEY, DUP | OPT | NOCASE, DATE, TIME, ENDTIME)              \
    KEY(P, ACTNUMBER_KEY, DUP | OPT | NOCASE, ACTNUMBER)                       \
    KEY(P, ACTDATES_KEY, UNIQUE | OPT | NOCASE, ACTNUMBER, DATE, TIME, ENDTIME)

// GROUP has the same 10 bytes as the GROUP fields of ACTIVITY and GROUPRESOURCES; a change of
// width here has to be made in those too, or longer names would be cut. The key admits each name
// once, whatever its case.
#define VEL_LIST_GROUP(P, FIELD, KEY, MEMO)                                    \
    FIELD(P, GROUP, STRING, 10, 1, 0)                                          \
    KEY(P, GROUP_KEY, PRIMARY | UNIQUE | OPT | NOCASE, GROUP)

// Each record pairs one group with one resource. Despite its name, GROUP_KEY covers both fields,
// so a group may repeat with different resources but a pair may not. Records of one group lie
// together in key order, sorted by resource.
#define VEL_LIST_GROUPRESOURCES(P, FIELD, KEY, MEMO)                           \
    FIELD(P, GROUP, STRING, 10, 1, 0)                                          \
    FIELD(P, RESOURCES, STRING, 10, 1, 10)                                     \
    KEY(P, GROUP_KEY, UNIQUE | OPT | NOCASE, GROUP, RESOURCES)

// RESOURCE_KEY is the only key declared with CASE, which is 0 and works by leaving NOCASE out.
// "Room1" and "ROOM1" are thus two records here, while the keys of RESACT and GROUPRESOURCES treat
// those texts as equal. The three fields end at 40 + 4 = 44; the memo is not counted.
#define VEL_LIST_RESOURCES(P, FIELD, KEY, MEMO)                                \
    FIELD(P, RESOURCE, STRING, 10, 1, 0)                                       \
    FIELD(P, NAME, STRING, 30, 1, 10)                                          \
    FIELD(P, DATE, LONG, 4, 1, 40)                                             \
    KEY(P, RESOURCE_KEY, PRIMARY | UNIQUE | OPT | CASE, RESOURCE)              \
    KEY(P, DATE_KEY, DUP | OPT | NOCASE, DATE)                                 \
    MEMO(P, NOTES, 200)

// Only STARTDATE is in the key, and DUP lets several records begin on the same day. A search for
// the records that cover a given day has to compare ENDDATE itself, since no key orders it.
#define VEL_LIST_SPECIAL(P, FIELD, KEY, MEMO)                                  \
    FIELD(P, STARTDATE, LONG, 4, 1, 0)                                         \
    FIELD(P, ENDDATE, LONG, 4, 1, 4)                                           \
    FIELD(P, DESCRIPTION, STRING, 20, 1, 8)                                    \
    KEY(P, DATE_KEY, DUP | OPT | NOCASE, STARTDATE)

// WEE:DAYNUMBER_KEY is the only key without the optional attribute.
#define VEL_LIST_WEEKDAY(P, FIELD, KEY, MEMO)                                  \
    FIELD(P, DAY, STRING, 9, 1, 0)                                             \
    FIELD(P, DAYNUMBER, BYTE, 1, 1, 9)                                         \
    KEY(P, DAYNUMBER_KEY, PRIMARY | UNIQUE | NOCASE, DAYNUMBER)

// The seven dBase III export files: no keys, no memos; numbers as text.
#define VEL_LIST_ACTIVDB(P, FIELD, KEY, MEMO)                                  \
    FIELD(P, ACTNUMBER, STRING, 13, 1, 0)                                      \
    FIELD(P, NAME, STRING, 50, 1, 13)                                          \
    FIELD(P, CLIENT, STRING, 30, 1, 63)                                        \
    FIELD(P, GROUP, STRING, 10, 1, 93)

// The length of 31 equals that of DATES by coincidence only, so a record cannot be copied across
// as a block. Here the number takes 13 text bytes, DATE sits at 13 and the times are 7-byte texts
// at 17 and 24. DATE uses the DATE kind: the same 4-byte day number as a LONG, but with a type
// code that makes the driver write a date column.
#define VEL_LIST_DATESDBF(P, FIELD, KEY, MEMO)                                 \
    FIELD(P, ACTNUMBER, STRING, 13, 1, 0)                                      \
    FIELD(P, DATE, DATE, 4, 1, 13)                                             \
    FIELD(P, TIME, STRING, 7, 1, 17)                                           \
    FIELD(P, ENDTIME, STRING, 7, 1, 24)

// These are the first two fields of RESOURCES at the same offsets. The list stops at 40, just
// where DATE begins in the engine file.
#define VEL_LIST_RESOURCESDBF(P, FIELD, KEY, MEMO)                             \
    FIELD(P, RESOURCE, STRING, 10, 1, 0)                                       \
    FIELD(P, NAME, STRING, 30, 1, 10)

// Byte for byte the same record as GROUP, only without the key.
#define VEL_LIST_GROUPDBF(P, FIELD, KEY, MEMO)                                 \
    FIELD(P, GROUP, STRING, 10, 1, 0)

// The same two fields and offsets as GROUPRESOURCES. With no key here, nothing in this file itself
// prevents a repeated pair.
#define VEL_LIST_GRPRESDBF(P, FIELD, KEY, MEMO)                                \
    FIELD(P, GROUP, STRING, 10, 1, 0)                                          \
    FIELD(P, RESOURCES, STRING, 10, 1, 10)

// The 100-byte record matches CLIENT field by field; its two memos, ADDRESS and NOTES, have no
// counterpart here.
#define VEL_LIST_CLIENTDB(P, FIELD, KEY, MEMO)                                 \
    FIELD(P, CLIENT, STRING, 30, 1, 0)                                         \
    FIELD(P, CONTACT, STRING, 30, 1, 30)                                       \
    FIELD(P, PHONE, STRING, 20, 1, 60)                                         \
    FIELD(P, FAX, STRING, 20, 1, 80)

// With the number as 13 bytes of text instead of 4 binary ones, RESOURCE moves from offset 4 to 13
// and the record grows from 14 to 23 bytes.
#define VEL_LIST_RESACTDB(P, FIELD, KEY, MEMO)                                 \
    FIELD(P, ACTNUMBER, STRING, 13, 1, 0)                                      \
    FIELD(P, RESOURCE, STRING, 10, 1, 13)

// Every file: X(definition name, record buffer prefix, its list, record length,
// name on disk, driver, owner password?). Engine files are named by their label;
// the dBase names are exactly as declared.
#define VEL_ENGINE_FILES(X)                                                           \
    X(RESACT, RAC, VEL_LIST_RESACT, 14, "RESACT", kDriverEngine, false)               \
    X(CONTROL, CON, VEL_LIST_CONTROL, 4, "CONTROL", kDriverEngine, false)             \
    X(CLIENT, CLI, VEL_LIST_CLIENT, 100, "CLIENT", kDriverEngine, false)              \
    X(ACTIVITY, ACT, VEL_LIST_ACTIVITY, 131, "ACTIVITY", kDriverEngine, false)        \
    X(USERPREF, USP, VEL_LIST_USERPREF, 125, "USERPREF", kDriverEngine, true)         \
    X(DURLIST, DUR, VEL_LIST_DURLIST, 4, "DURLIST", kDriverEngine, false)             \
    X(ROUTINEACT, ROU, VEL_LIST_ROUTINEACT, 50, "ROUTINEACT", kDriverEngine, false)   \
    X(DATES, DAT, VEL_LIST_DATES, 31, "DATES", kDriverEngine, false)                  \
    X(GROUP, GRO, VEL_LIST_GROUP, 10, "GROUP", kDriverEngine, false)                  \
    X(GROUPRESOURCES, GRP, VEL_LIST_GROUPRESOURCES, 20, "GROUPRESOURCES",             \
      kDriverEngine, false)                                                           \
    X(RESOURCES, RES, VEL_LIST_RESOURCES, 44, "RESOURCES", kDriverEngine, true)       \
    X(SPECIAL, SPE, VEL_LIST_SPECIAL, 28, "SPECIAL", kDriverEngine, false)            \
    X(WEEKDAY, WEE, VEL_LIST_WEEKDAY, 10, "WEEKDAY", kDriverEngine, false)

#define VEL_EXPORT_FILES(X)                                                           \
    X(ACTIVDB, ACT1, VEL_LIST_ACTIVDB, 103, "ACTIVDB.dbf", kDriverDBase, false)       \
    X(DATESDBF, DAT1, VEL_LIST_DATESDBF, 31, "DATESDBF.dbf", kDriverDBase, false)     \
    X(RESOURCESDBF, RES1, VEL_LIST_RESOURCESDBF, 40, "RESOURCESDBF", kDriverDBase,    \
      false)                                                                          \
    X(GROUPDBF, GRO1, VEL_LIST_GROUPDBF, 10, "GROUPDBF", kDriverDBase, false)         \
    X(GRPRESDBF, GRP1, VEL_LIST_GRPRESDBF, 20, "GRPRESDBF", kDriverDBase, false)      \
    X(CLIENTDB, CLI1, VEL_LIST_CLIENTDB, 100, "Clientdb.dbf", kDriverDBase, false)    \
    X(RESACTDB, RAC1, VEL_LIST_RESACTDB, 23, "RESACTDB.dbf", kDriverDBase, false)

// Expands X for the thirteen engine files first, then for the seven export files. Code that needs
// keys, memos or the engine driver should take VEL_ENGINE_FILES instead.
#define VEL_ALL_FILES(X) VEL_ENGINE_FILES(X) VEL_EXPORT_FILES(X)

// clang-format on
